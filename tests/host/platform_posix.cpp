#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "tests/host/platform.h"

namespace testhost {

// Under the sanitizers modules stay mapped after their last close: once unmapped, the
// leak checker could neither see what their statics still hold nor name their code.
#if defined(HALVERN_SANITIZED_BUILD)
constexpr int kKeepLoaded = RTLD_NODELETE;
#else
constexpr int kKeepLoaded = 0;
#endif

void* OpenLibrary(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepLoaded);
  if (!library) error = dlerror();
  return library;
}

void* LibrarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}

void CloseLibrary(void* library) {
  dlclose(library);
}

// Plug-ins here run their timers through the host's timer-support or main-thread callbacks.
void DispatchThreadTimers() {}

void DispatchMessagesFor(int timeoutMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
}

clap_window_t ParentWindow(uintptr_t nativeParent) {
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = nativeParent;
  return window;
}

std::vector<int> WaitReadable(const std::vector<int>& fds, int timeoutMs) {
  std::vector<pollfd> polled;
  for (int fd : fds)
    polled.push_back({fd, POLLIN, 0});
  std::vector<int> readable;
  if (::poll(polled.data(), polled.size(), timeoutMs) <= 0) return readable;
  for (const pollfd& p : polled) {
    if (p.revents) readable.push_back(p.fd);
  }
  return readable;
}

}  // namespace testhost

/*
 * Win32 versions of the host platform functions. Libraries load through LoadLibrary, and a window
 * parent is an HWND. Both waits pump the thread's message queue, so window messages and WM_TIMER
 * reach the editor while the test waits. There are no pollable descriptors, so WaitReadable always
 * answers empty.
 */
#include <windows.h>

#include "tests/host/platform.h"

namespace testhost {

void* OpenLibrary(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryA(path.c_str());
  // The message carries only the numeric error code.
  if (!library) error = "LoadLibrary failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

void DispatchThreadTimers() {
  const ULONGLONG deadline = GetTickCount64() + 1000;
  MSG message;
  while (GetTickCount64() < deadline) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // With an empty queue it blocks up to 5 ms for new input instead of spinning.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      continue;
    }
    const bool timer = message.message == WM_TIMER;
    DispatchMessageA(&message);
    // Returns after dispatching the first WM_TIMER, having dispatched any earlier messages; gives
    // up after 1000 ms.
    if (timer) return;
  }
}

void DispatchMessagesFor(int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  MSG message;
  for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    } else {
      // The wait is bounded by the time left until the deadline.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
  }
}

clap_window_t ParentWindow(uintptr_t nativeParent) {
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_WIN32;
  window.win32 = reinterpret_cast<void*>(nativeParent);
  return window;
}

std::vector<int> WaitReadable(const std::vector<int>&, int) {
  return {};
}

}  // namespace testhost

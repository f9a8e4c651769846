// The processor time an open editor takes while nothing changes: the host's main loop
// runs its timers at their own periods and watches the X connection, as a DAW would.
#include <poll.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "tests/host/editor_session.h"
#include "tests/x11/host_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// A main loop that fires each timer when its period has passed and sleeps in poll.
int RunHostLoop(testhost::TestHost& host, const clap_plugin_t* plugin, double seconds) {
  std::map<clap_id, Clock::time_point> due;
  int fired = 0;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  const auto* fdSupport = static_cast<const clap_plugin_posix_fd_support_t*>(
      plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
  while (Clock::now() < end) {
    auto next = end;
    for (const auto& [id, period] : host.Timers()) {
      auto [entry, added] = due.try_emplace(id, Clock::now() + std::chrono::milliseconds(period));
      if (entry->second <= Clock::now()) {
        host.FireTimer(id);
        ++fired;
        entry->second += std::chrono::milliseconds(period);
      }
      next = std::min(next, entry->second);
    }
    std::vector<pollfd> fds;
    for (int fd : host.Fds())
      fds.push_back({fd, POLLIN, 0});
    // To the microsecond: a wait rounded down to whole milliseconds would spin.
    const auto wait = std::max(next - Clock::now(), Clock::duration::zero());
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec timeout{
        static_cast<time_t>(secs.count()),
        static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(wait - secs).count())};
    if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) > 0) {
      for (const pollfd& p : fds) {
        if (p.revents && fdSupport) fdSupport->on_fd(plugin, p.fd, CLAP_POSIX_FD_READ);
      }
    }
  }
  return fired;
}

}  // namespace

int main() {
  if (!x11test::Server().Running()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  x11test::HostWindow parent;
  testhost::EditorSession session;
  if (!session.Open(parent.Id())) {
    std::fprintf(stderr, "the editor did not open\n");
    return 1;
  }
  RunHostLoop(session.host, session.Get(), 1.0);  // the first frames and the settling
  constexpr double kSeconds = 10.0;
  const double cpuBefore = CpuSeconds();
  const int ticks = RunHostLoop(session.host, session.Get(), kSeconds);
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf(
      "editor open and idle for %.0f s: %.3f %% of one core (%.1f ms of processor "
      "time, %d timer ticks, %.1f us per tick)\n",
      kSeconds, 100.0 * cpu / kSeconds, cpu * 1e3, ticks, 1e6 * cpu / ticks);
  session.Gui()->destroy(session.Get());
  return 0;
}

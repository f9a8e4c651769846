// Main-thread timers on Windows: thread timers of the thread that starts them (the host's
// main thread), delivered by its message loop to one process-wide timer procedure.
#include <windows.h>

#include <new>

#include "clap/timer_clocks.h"

namespace fw {
namespace {

class ThreadTimerClock final : public ClapTimerClock {
 public:
  // Never destroyed: instances may stop their timers from a host's exit handlers, after
  // this module's static objects are gone.
  static ThreadTimerClock& Instance() {
    alignas(ThreadTimerClock) static unsigned char storage[sizeof(ThreadTimerClock)];
    static ThreadTimerClock* clock = new (storage) ThreadTimerClock;
    return *clock;
  }

  // No window: the system chooses an identifier that is unique in the process.
  uint64_t StartPlatformTimer(uint32_t intervalMs) override {
    return SetTimer(nullptr, 0, intervalMs, &TimerProcedure);
  }

  void StopPlatformTimer(uint64_t id) override { KillTimer(nullptr, static_cast<UINT_PTR>(id)); }

 private:
  static void CALLBACK TimerProcedure(HWND, UINT, UINT_PTR id, DWORD) {
    TimerImpl::Dispatch(Instance(), id);
  }
};

}  // namespace

std::shared_ptr<ClapTimerClock> ClapTimerClock::For(const clap_host_t*,
                                                    const clap_host_timer_support_t*) {
  // Shared without an owner: every instance uses the one clock, which lives on.
  return std::shared_ptr<ClapTimerClock>(std::shared_ptr<void>(), &ThreadTimerClock::Instance());
}

}  // namespace fw

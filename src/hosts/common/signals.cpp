#include "hosts/common/signals.h"

#include <signal.h>

#include <atomic>

#include "pc/host.h"
#include "hosts/common/show_clock.h"

namespace hostcommon {
namespace {

std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

// Async-signal-safe: lock-free atomics, signal() and raise() only.
void OnSignal(int sig) {
  if (requests.fetch_add(1) == 0) {
    // The show's next wait or delay sees it and runs the exit screen; a
    // paused show goes on first.
    pc::RequestAbort();
    TheShowClock().ResumeFromSignal();
    return;
  }
  // The second time the default action ends the program, killed by the
  // signal as the shell expects; it is delivered once the handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace hostcommon

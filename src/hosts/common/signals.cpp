#include "hosts/common/signals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "pc/host.h"
#include "hosts/common/show_clock.h"

namespace hostcommon {
namespace {

std::atomic<int> requests{0};
std::atomic<int> first_signal{0};
void (*last_words_before_default)() = nullptr;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

// Armed by the first signal; its expiry raises SIGALRM.
timer_t grace_timer;
bool have_grace_timer = false;

// Async-signal-safe: the last words (async-signal-safe themselves), signal()
// and raise() only. The default action kills the program as the shell
// expects of the signal; it is delivered once the handler returns.
void EndAtOnce(int sig) {
  if (last_words_before_default != nullptr) last_words_before_default();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Async-signal-safe: lock-free atomics, timer_settime(), signal() and raise().
void OnSignal(int sig) {
  if (requests.fetch_add(1) == 0) {
    first_signal = sig;
    // The show's next wait or delay sees it and runs the exit screen; a
    // paused show goes on first.
    pc::RequestAbort();
    TheShowClock().ResumeFromSignal();
    if (have_grace_timer) {
      itimerspec grace{};
      grace.it_value.tv_sec = kSignalGraceMs / 1000;
      grace.it_value.tv_nsec = kSignalGraceMs % 1000 * 1000000L;
      timer_settime(grace_timer, 0, &grace, nullptr);
    }
    return;
  }
  EndAtOnce(sig);
}

// Async-signal-safe: write(), signal() and raise().
void OnGraceOver(int) {
  static constexpr char kLine[] = "dramor: the show did not end in time after the signal; ending at once\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  EndAtOnce(first_signal.load());
}

}  // namespace

void InstallSignalHandlers(void (*last_words)()) {
  last_words_before_default = last_words;
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  if (!have_grace_timer) {
    struct sigaction grace {};
    grace.sa_handler = &OnGraceOver;
    sigemptyset(&grace.sa_mask);
    grace.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &grace, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    have_grace_timer = timer_create(CLOCK_MONOTONIC, &event, &grace_timer) == 0;
  }
}

}  // namespace hostcommon

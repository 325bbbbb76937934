#include "hosts/common/signals.h"

#include <unistd.h>

#include <atomic>

#include "os/signals.h"
#include "pc/host.h"
#include "hosts/common/show_clock.h"

namespace hostcommon {
namespace {

std::atomic<int> requests{0};
std::atomic<int> first_signal{0};
void (*last_words_before_default)() = nullptr;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

// Async-signal-safe: the last words (async-signal-safe themselves) and
// os::DieOf only. The default action kills the program as the shell expects
// of the signal.
void EndAtOnce(int sig) {
  if (last_words_before_default != nullptr) last_words_before_default();
  os::DieOf(sig);
}

// Async-signal-safe: lock-free atomics, os::ArmAlarm and EndAtOnce only.
void OnSignal(int sig) {
  if (requests.fetch_add(1) == 0) {
    first_signal = sig;
    // The show's next wait or delay sees it and runs the exit screen; a
    // paused show goes on first.
    pc::RequestAbort();
    TheShowClock().ResumeFromSignal();
    os::ArmAlarm(kSignalGraceMs);
    return;
  }
  EndAtOnce(sig);
}

// Async-signal-safe: write() and EndAtOnce.
void OnGraceOver() {
  static constexpr char kLine[] = "dramor: the show did not end in time after the signal; ending at once\n";
  (void)!::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  EndAtOnce(first_signal.load());
}

}  // namespace

void InstallSignalHandlers(void (*last_words)()) {
  last_words_before_default = last_words;
  os::OnInterrupt(&OnSignal, {.restart = true});
  os::OnAlarm(&OnGraceOver);
}

}  // namespace hostcommon

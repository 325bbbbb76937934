// The requests to end that come from outside: Ctrl+C, SIGTERM and SIGHUP
// (POSIX); Ctrl+C, Ctrl+Break, closing the console window, logging off and
// shutting down (Windows).
#pragma once

namespace os {

// The handler gets a POSIX signal number (SIGINT, SIGTERM, SIGHUP: Windows'
// events are given as those). It runs in a signal handler (POSIX) or on a
// thread of its own (Windows): it may only touch lock-free atomics and
// async-signal-safe calls. `hangup` also takes SIGHUP; `block_others` holds
// every other signal while it runs; `restart` restarts interrupted system
// calls.
struct InterruptOptions {
  bool hangup = false;
  bool block_others = false;
  bool restart = false;
};
void OnInterrupt(void (*handler)(int signal), InterruptOptions options);

// An alarm: `handler` runs (in a signal handler, or on a thread of its own
// on Windows) once ArmAlarm's time is up. Installed once; where the system
// has no timer to give, the alarm never rings.
void OnAlarm(void (*handler)());
// Rings the alarm `ms` from now. Async-signal-safe.
void ArmAlarm(int ms);

// Ends the program as `signal`'s default action does (killed by it, as the
// shell expects), from inside the handler.
[[noreturn]] void DieOf(int signal);

// A write to a pipe whose reader went away fails (EPIPE) instead of ending
// the program.
void IgnoreBrokenPipe();

// Holds every signal while the guard lives (where there are signals).
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  unsigned char saved_[128];
};

}  // namespace os

/*
 * Installs the handlers for requests to end, rings an alarm through a POSIX timer, and blocks
 * signals for the life of a guard. OnAlarm has to create the timer before ArmAlarm has an effect.
 */
#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "os/signals.h"

namespace os {

void OnInterrupt(void (*handler)(int), InterruptOptions options) {
  struct sigaction action {};
  action.sa_handler = handler;
  if (options.block_others)
    sigfillset(&action.sa_mask);
  else
    sigemptyset(&action.sa_mask);
  action.sa_flags = options.restart ? SA_RESTART : 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  if (options.hangup) sigaction(SIGHUP, &action, nullptr);
}

namespace {

timer_t alarm_timer;
bool have_alarm = false;
void (*alarm_handler)() = nullptr;

void OnAlarmSignal(int) { alarm_handler(); }

}  // namespace

void OnAlarm(void (*handler)()) {
  if (have_alarm) return;
  // Set before the signal is hooked up, since OnAlarmSignal calls it without a null check.
  alarm_handler = handler;
  struct sigaction action {};
  action.sa_handler = &OnAlarmSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  have_alarm = timer_create(CLOCK_MONOTONIC, &event, &alarm_timer) == 0;
}

// Async-signal-safe: timer_settime only.
void ArmAlarm(int ms) {
  if (!have_alarm) return;
  itimerspec at{};
  at.it_value.tv_sec = ms / 1000;
  // 1500 ms gives 1 s and 500000000 ns. With it_interval zero it rings once; 0 ms disarms it.
  at.it_value.tv_nsec = ms % 1000 * 1000000L;
  timer_settime(alarm_timer, 0, &at, nullptr);
}

void DieOf(int sig) {
  // Delivered once the handler returns; the default action ends the program.
  signal(sig, SIG_DFL);
  raise(sig);
  // Only reached when the signal was held elsewhere.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  // A blocked signal stays pending after raise; unblocking delivers it.
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  // The shell's status for death by signal: SIGINT (2) gives 130.
  _Exit(128 + sig);
}

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

SignalsHeld::SignalsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::memcpy(saved_, &old, sizeof old);
}

SignalsHeld::~SignalsHeld() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  // Restoring the saved mask lets guards nest: an inner one leaves the outer one's signals
  // blocked.
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace os

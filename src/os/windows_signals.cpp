// Windows has no SIGTERM or SIGHUP to send; its console sends events, which
// a handler of its own gets on a thread the system starts for it.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "os/signals.h"

namespace os {
namespace {

std::atomic<void (*)(int)> the_handler{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  void (*handler)(int) = the_handler.load();
  if (handler == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: handler(SIGINT); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      handler(SIGTERM);
      // The system ends the program as soon as this returns (and 5 s on
      // at the latest): the show's exit screen is given the time meanwhile.
      ::Sleep(4000);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void OnInterrupt(void (*handler)(int), InterruptOptions) {
  the_handler.store(handler);
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

namespace {

std::atomic<void (*)()> alarm_handler{nullptr};

void CALLBACK OnAlarmTimer(PVOID, BOOLEAN) {
  if (void (*handler)() = alarm_handler.load()) handler();
}

}  // namespace

void OnAlarm(void (*handler)()) { alarm_handler.store(handler); }

void ArmAlarm(int ms) {
  HANDLE timer = nullptr;
  ::CreateTimerQueueTimer(&timer, nullptr, &OnAlarmTimer, nullptr, static_cast<DWORD>(ms), 0,
                          WT_EXECUTEONLYONCE);
}

void DieOf(int signal) {
  // The code a console program gets when Ctrl+C ends it.
  ::ExitProcess(signal == SIGINT ? STATUS_CONTROL_C_EXIT : 128 + signal);
}

// A write to a pipe without a reader fails with EPIPE (EINVAL) here anyway.
void IgnoreBrokenPipe() {}

SignalsHeld::SignalsHeld() {}
SignalsHeld::~SignalsHeld() {}

}  // namespace os

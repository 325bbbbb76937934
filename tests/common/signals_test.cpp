// Ctrl+C in the terminal: the first asks the show to end through its exit
// screen and the program goes on; the second ends it at once.
#include "hosts/common/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "pc/pc.h"
#include "hosts/virtual/virtual_host.h"

namespace {

TEST(SignalsDeathTest, FirstCtrlCAsksTheShowToEnd) {
  for (const int sig : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          hostcommon::InstallSignalHandlers();
          raise(sig);
          std::exit(7);  // still running: the show's next wait ends it
        },
        testing::ExitedWithCode(7), "")
        << sig;
  }
}

TEST(SignalsDeathTest, SecondCtrlCEndsAtOnce) {
  EXPECT_EXIT(
      {
        hostcommon::InstallSignalHandlers();
        raise(SIGINT);
        raise(SIGINT);
        std::exit(7);
      },
      testing::KilledBySignal(SIGINT), "");
}

// A program that has not ended within the grace after the first signal (a
// display that no longer answers holds the window's closing) is ended by
// that signal, after one line.
TEST(SignalsDeathTest, AProgramThatOutlivesTheGraceIsEndedByTheSignal) {
  for (const int sig : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          hostcommon::InstallSignalHandlers();
          raise(sig);
          for (int i = 0; i < 50; ++i) usleep(100000);  // 5 s, each sleep ended early by SIGALRM
          std::exit(7);
        },
        testing::KilledBySignal(sig), "the show did not end in time after the signal; ending at once")
        << sig;
  }
}

bool exit_screen_ran = false;

void WaitAWhile() {
  pc::SetAbortHandler([] { exit_screen_ran = true; });
  pc::Delay(10000);
}

// A Ctrl+C that comes after the handlers are installed but before the show
// runs (the program's start) is the show's first request, not lost: the
// show's first wait ends it through its exit screen, and a second Ctrl+C
// would still be needed to kill it.
TEST(SignalsDeathTest, ACtrlCAtStartEndsTheShowAtItsFirstWait) {
  EXPECT_EXIT(
      {
        hostcommon::InstallSignalHandlers();
        raise(SIGINT);
        const int code = vhost::Run({}, &WaitAWhile);
        std::exit(code == 0 && exit_screen_ran && vhost::EndTime() < 1000000000 ? 3 : 4);
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace

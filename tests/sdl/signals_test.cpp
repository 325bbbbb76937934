// Ctrl+C in the terminal: the first asks the show to end through its exit
// screen and the program goes on; the second ends it at once.
#include "platform/sdl/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

namespace {

TEST(SignalsDeathTest, FirstCtrlCAsksTheShowToEnd) {
  for (const int sig : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          sdlhost::InstallSignalHandlers();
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
        sdlhost::InstallSignalHandlers();
        raise(SIGINT);
        raise(SIGINT);
        std::exit(7);
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace

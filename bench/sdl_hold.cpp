// The length of the show's 10 s hold (WaitOrAbort(10000): 10000 steps of
// Delay(1)) on the real-time host's clock, without a window. Prints the hold's
// length in seconds and its error against 10 s.
#include <cstdio>
#include <thread>

#include "pc/host.h"
#include "hosts/sdl/clock.h"
#include "hosts/sdl/main_loop.h"
#include "scenes/exit_screen.h"

namespace {

void Hold() {
  for (int run = 0; run < 3; ++run) {
    const int64_t start = host::Now();
    scenes::WaitOrAbort(10000);
    const double seconds = static_cast<double>(host::Now() - start) / 1e9;
    std::printf("hold %d: %.6f s (%+.3f %%)\n", run + 1, seconds, (seconds - 10.0) * 10.0);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  sdlhost::StartClock();
  pc::SetCommandLine(argc, argv);
  std::thread show([] { sdlhost::ShowEnded(pc::RunShow(&Hold)); });
  const int code = sdlhost::RunMainLoop();
  show.join();
  return code;
}

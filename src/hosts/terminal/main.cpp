// dramor-terminal: the show in the terminal it is started from, for a
// machine with no display (over SSH, on a Linux console). The show runs on
// its own thread; the main thread reads the keys and draws the picture in
// half blocks on the terminal's alternate screen; the music plays on the
// audio device when there is one.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/common/messages.h"
#include "hosts/common/signals.h"
#include "hosts/common/terminal_choice.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/terminal_loop.h"
#include "hosts/terminal/tty.h"
#include "pc/host.h"

namespace {

bool Names(const char* value, std::initializer_list<std::string_view> names) {
  if (value == nullptr) return false;
  for (std::string_view n : names)
    if (n == value) return true;
  return false;
}

// 24-bit colour where the terminal says it has it (COLORTERM, as terminals
// set it), else the 256 colours every terminal of this century has.
termhost::Colours ChooseColours() {
  if (Names(std::getenv("COLORTERM"), {"truecolor", "24bit"})) return termhost::Colours::kDirect;
  const char* term = std::getenv("TERM");
  if (term == nullptr || std::strstr(term, "256") == nullptr) {
    hostcommon::Message(
        std::string("the terminal (TERM=") + (term ? term : "") +
        ") may not show 256 colours; the picture uses them (COLORTERM=truecolor for 24-bit colour)");
  }
  return termhost::Colours::k256;
}

constexpr int64_t kByteBudget = 400000;

void OnResize(int) { termhost::TerminalResizedFromSignal(); }

}  // namespace

int main(int argc, char** argv) {
  // Ctrl+C and SIGTERM end the show through its exit screen; a second one
  // ends the program at once, with the terminal given back first.
  hostcommon::InstallSignalHandlers(&termhost::GiveBackTerminalFromSignal);
  pc::OpenClosedStandardStreams();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("dramor-terminal %s\n", DRAMOR_VERSION);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) && !pc::StandardOutputWasClosed() ? 0 : 1;
  }
  if (!isatty(1)) {
    hostcommon::Message(
        "standard output is not a terminal, and the show plays in the terminal here; "
        "dramor plays it in a window");
    return 1;
  }
  termhost::StartClock();
  pc::SetCommandLine(argc, argv);
  std::vector<std::string> complaints;
  if (hostcommon::ChoosePlace(&std::getenv, true, complaints) == hostcommon::Place::kTerminalNoDisplay)
    hostcommon::SayLine(hostcommon::NoDisplayLine());
  termhost::LoopOptions options;
  options.colours = ChooseColours();
  // At most a frame a retrace, and on average 400 KB a second: measured in
  // tmux at 162 x 52 (bench/terminal_frames.cpp, bench/terminal.sh), the
  // scrollers would send 0.7 to 1.4 MB a second at the show's own rate,
  // which costs the terminal a third to half a core.
  options.frame_period = pc::RetraceTime(1) - 1;
  options.byte_budget = kByteBudget;
  // For bench/terminal.sh: each frame's time, bytes and cells.
  if (const char* log = std::getenv("DRAMOR_FRAME_LOG"); log != nullptr && *log != '\0')
    options.frame_log = std::fopen(log, "w");
  options.picture_fd = termhost::TakeTerminal();
  struct sigaction resize {};
  resize.sa_handler = &OnResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
  std::thread show([] {
    pthread_setname_np(pthread_self(), "show");
    termhost::ShowEnded(pc::RunShow(&show::Main));
  });
  const int code = termhost::RunTerminalLoop(options);
  show.join();
  termhost::GiveBackTerminal();
  hostcommon::RepeatMessages();
  return code;
}

// The host functions of the terminal host: the show's clock on
// CLOCK_MONOTONIC, woken by keys; the picture handed to the main thread,
// which draws it on the terminal; the text screen on standard output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hosts/common/local_time.h"
#include "hosts/common/messages.h"
#include "hosts/common/show_clock.h"
#include "hosts/common/show_files.h"
#include "hosts/common/trace_file.h"
#include "hosts/terminal/clock.h"
#include "hosts/terminal/terminal_loop.h"
#include "pc/host.h"

namespace termhost {
namespace {

int64_t start_time_of_day = 0;
// DRAMOR_TRACE names a file for the event trace; written by the show's
// thread only.
hostcommon::TraceFile trace;

}  // namespace

void StartClock() {
  hostcommon::TheShowClock().Start();
  start_time_of_day = hostcommon::LocalTimeOfDayNs();
  trace.Open(std::getenv("DRAMOR_TRACE"), hostcommon::ShowFiles(show::DataFiles()));
}

}  // namespace termhost

namespace host {

int64_t Now() { return hostcommon::TheShowClock().Now(); }

void WaitUntil(int64_t t) { hostcommon::TheShowClock().WaitUntil(t); }

void WaitUntilOrKey(int64_t t, int64_t) { hostcommon::TheShowClock().WaitUntil(t, termhost::KeyWake()); }

void Retrace(uint64_t, const pc::Picture& picture) {
  if (picture.mode == pc::kGraphicsMode) termhost::PublishPicture(picture);
}

void VideoModeChanged(uint8_t mode) {
  const bool graphics = mode == pc::kGraphicsMode;
  // The show's lines wait while the picture owns the screen (they would be
  // drawn over it), and come after the exit screen's logo.
  if (graphics) hostcommon::HoldMessages();
  termhost::PictureMode(graphics);
}

void TraceLine(std::string_view line) { termhost::trace.Line(line); }

int64_t StartTimeOfDay() { return termhost::start_time_of_day; }

std::string ProgramPath() { return "/proc/self/exe"; }

bool WriteText(std::string_view utf8) { return pc::terminal::Write(utf8); }
// The clear wipes what was said so far: it is said again after the logo.
bool ClearText() { return hostcommon::ClearTextScreen(); }
bool FlushText() { return true; }
void WriteMessage(std::string_view line) { hostcommon::SayLine(line); }

}  // namespace host

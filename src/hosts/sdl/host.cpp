// The host functions of the real-time SDL host: a monotonic clock with
// absolute sleeps that a pause holds, the window behind the video mode, and
// the snapshots.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "os/files.h"
#include "os/wait.h"
#include "pc/host.h"
#include "hosts/sdl/clock.h"
#include "hosts/sdl/main_loop.h"
#include "hosts/common/local_time.h"
#include "hosts/common/messages.h"
#include "hosts/common/recorder_hint.h"
#include "hosts/common/show_clock.h"
#include "hosts/common/show_files.h"
#include "hosts/common/trace_file.h"

namespace sdlhost {
namespace {

int64_t start_time_of_day = 0;
// DRAMOR_TRACE names a file for the event trace; written by the show's
// thread only.
hostcommon::TraceFile trace;
// Set after each key goes down, so that a show asleep until its next
// retrace wakes for the key; made before the show's thread starts.
os::Event* key_wake = nullptr;

}  // namespace

void StartClock() {
  hostcommon::TheShowClock().Start();
  start_time_of_day = hostcommon::LocalTimeOfDayNs();
  static os::Event the_key_wake;
  key_wake = &the_key_wake;
  trace.Open(std::getenv("DRAMOR_TRACE"), hostcommon::ShowFiles(show::DataFiles()));
}

void WakeForKey() {
  if (key_wake != nullptr) key_wake->Set();
}

}  // namespace sdlhost

namespace host {

int64_t Now() { return hostcommon::TheShowClock().Now(); }

void WaitUntil(int64_t t) { hostcommon::TheShowClock().WaitUntil(t); }

void WaitUntilOrKey(int64_t t, int64_t) { hostcommon::TheShowClock().WaitUntil(t, sdlhost::key_wake); }

void Retrace(uint64_t, const pc::Picture& picture) {
  if (picture.mode == pc::kGraphicsMode) sdlhost::PublishPicture(picture);
}

void VideoModeChanged(uint8_t mode) {
  if (mode != pc::kGraphicsMode) {
    // Gone before the exit screen prints on the terminal.
    sdlhost::CloseWindow();
    return;
  }
  std::string error;
  if (sdlhost::OpenWindow(error)) return;
  // Asked to end while the window was opening: the exit screen, as in a wait.
  if (pc::AbortRequested()) pc::CheckAbortRequest();
  WriteMessage("dramor: " + error + "; " +
               hostcommon::RecorderHint(pc::CommandLine().empty() ? "WORD" : pc::CommandLine()));
  pc::Exit(1);
}

void TraceLine(std::string_view line) { sdlhost::trace.Line(line); }

int64_t StartTimeOfDay() { return sdlhost::start_time_of_day; }

std::string ProgramPath() { return os::RunningProgramFile(); }

bool WriteText(std::string_view utf8) { return pc::terminal::Write(utf8); }
// The clear wipes what was said so far: it is said again after the logo.
bool ClearText() { return hostcommon::ClearTextScreen(); }
// The text goes out by write(2) as it is written: nothing waits in a buffer.
bool FlushText() { return true; }
void WriteMessage(std::string_view line) { hostcommon::SayLine(line); }

}  // namespace host

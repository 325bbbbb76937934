#include "fake_host.h"

#include "pc/host.h"
#include "pc/sound/engine.h"

namespace fakehost {

State& Host() {
  static State state;
  return state;
}

}  // namespace fakehost

namespace host {

int64_t Now() { return 0; }
void WaitUntil(int64_t) {}
void WaitUntilOrKey(int64_t, int64_t) {}
void Retrace(uint64_t, const pc::Picture&) {}
void VideoModeChanged(uint8_t) {}
// The clock stands at 0: each line is "0 EVENT", kept as its event.
void TraceLine(std::string_view line) {
  fakehost::Host().trace.emplace_back(line.substr(line.find(' ') + 1));
}
int64_t StartTimeOfDay() { return 0; }
std::string ProgramPath() { return ""; }

// Opens once and stays open until AudioClose; a missing device is said once.
bool AudioOpen() {
  fakehost::State& host = fakehost::Host();
  if (!host.audio_device) {
    if (!host.audio_failed) pc::ReportNoMusic("no audio device");
    host.audio_failed = true;
    return false;
  }
  if (!host.audio_open) ++host.audio_opens;
  host.audio_open = true;
  return true;
}

void AudioClose() {
  fakehost::State& host = fakehost::Host();
  if (host.audio_open) ++host.audio_closes;
  host.audio_open = false;
  host.audio_failed = false;
}

bool WriteText(std::string_view utf8) { return pc::terminal::Write(utf8); }
bool ClearText() { return true; }
bool FlushText() { return true; }
void WriteMessage(std::string_view line) { pc::terminal::Message(line); }

}  // namespace host

/*
 * Implements the host functions for the sound tests without real time or a device: the clock stays
 * at zero, waits return at once, and trace events and audio calls are recorded in one shared
 * state.
 */
#include "fake_host.h"

#include "platform/host.h"

namespace fakehost {

State& Host() {
  static State state;
  return state;
}

}  // namespace fakehost

namespace host {

int64_t Now() { return 0; }
void WaitUntil(int64_t) {}
void Retrace(uint64_t, const pc::Picture&) {}
void VideoModeChanged(uint8_t) {}
void TraceEvent(std::string_view event) { fakehost::Host().trace.emplace_back(event); }
int64_t StartTimeOfDay() { return 0; }
std::string ProgramPath() { return ""; }

// A refused open is not counted.
bool AudioOpen() {
  if (!fakehost::Host().audio_device) return false;
  ++fakehost::Host().audio_opens;
  return true;
}

void AudioClose() { ++fakehost::Host().audio_closes; }

}  // namespace host

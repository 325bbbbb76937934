// A host for song-control tests: it records the trace and the audio device's
// openings, and can lack an audio device.
#pragma once

#include <string>
#include <vector>

namespace fakehost {

struct State {
  std::vector<std::string> trace;  // events without time stamps
  bool audio_device = true;
  int audio_opens = 0;
  int audio_closes = 0;
  bool audio_open = false;
  bool audio_failed = false;
};

State& Host();

}  // namespace fakehost

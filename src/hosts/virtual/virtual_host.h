// The virtual host: a virtual clock that moves only in delays and retrace
// waits, scripted keys, and capture of the trace, frames and music. Every
// run with the same options is identical, frame for frame.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pc/host.h"

namespace vhost {

struct KeyEvent {
  int64_t down_ms;    // virtual millisecond at which the key goes down
  int64_t hold_ms;    // it goes up this much later
  uint8_t character;  // BIOS character code (pc::kKeyEsc for Esc)
  uint8_t scan;       // make code of scan code set 1 (pc::kScanEsc for Esc)
};

struct Options {
  std::vector<std::string> words;                           // the command-line words
  int64_t start_time_of_day_ns = 12LL * 3600 * 1000000000;  // 12:00:00.00
  std::vector<KeyEvent> keys;
  std::string program;  // "" = the running executable
  // Frames to hand to on_frame (all when frames_all).
  bool frames_all = false;
  std::set<uint64_t> frames;
  std::function<void(uint64_t n, const pc::Picture&)> on_frame;
  // Interleaved pc::kAudioRate Hz stereo float samples, in step with virtual time.
  std::function<void(const float* samples, std::size_t frames)> on_audio;
  bool keep_trace = true;  // collect trace lines in memory
  std::function<void(const std::string& line)> on_trace;
};

// Resets the emulated PC and runs the show with these options; returns the
// exit code. Trace lines stay readable until the next run. Outside a run the
// host behaves as with default options (noon, no keys, no capture).
int Run(const Options& options, void (*show)());

// "MICROSECONDS EVENT ARGS..." lines of the last run.
const std::vector<std::string>& Trace();
// Virtual time of the last run's end, in nanoseconds.
int64_t EndTime();
// Whether the last run's music began (the sound engine opened the audio):
// false for nosound, and for a show whose driver or song failed to load.
bool AudioOpened();

}  // namespace vhost

// The host boundary: what a host (the SDL window or the virtual recorder) gives
// the emulated PC. The hardware models in src/platform/ are shared; a host
// implements the functions below and starts the show with RunShow.
//
// Units: time in nanoseconds since the show started (time 0 = program start);
// audio as 48000 Hz stereo float frames.
//
// Threading: Now, WaitUntil, Retrace, VideoModeChanged, TraceEvent, AudioOpen
// and AudioClose are called on the show's thread only. The keyboard model
// (keyboard.h) and sound::Pull may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace pc {

// A picture as the monitor scans it out at the start of a retrace.
struct Picture {
  uint8_t pixels[kScreenBytes];
  uint8_t dac[768];  // 256 entries of red, green, blue, 6-bit values
  uint8_t mode;      // the video mode in effect
};

// Runs the show on the calling thread and returns its exit code. Stops the
// sound on every end (normal, Exit, RunError).
int RunShow(void (*show)());

// The command-line words as the program received them.
void SetCommandLine(int argc, const char* const* argv);
// Asks the show to end as Esc in a wait ends it; safe from any thread.
void RequestAbort();

}  // namespace pc

namespace host {

// ---- implement below functions for your host ----

// The show's clock.
int64_t Now();
// Blocks the show's thread until the show's clock reads t (never earlier).
void WaitUntil(int64_t t);
// A retrace began: retrace n (counted from 0 at time 0) at time Now().
void Retrace(uint64_t n, const pc::Picture& picture);
// The BIOS switched the video mode (13h opens the window, 3 closes it).
void VideoModeChanged(uint8_t mode);
// One line of the event trace, stamped with the show's clock.
void TraceEvent(std::string_view event);
// The time of day at time 0, in nanoseconds since midnight.
int64_t StartTimeOfDay();
// The program's own file, read by the packed-data check.
std::string ProgramPath();
// The sound engine's output device. AudioOpen starts it at the first song
// without waiting for it (it pulls silence between songs) and returns false
// once the host knows it has no device (it has said why, once); AudioClose
// stops it at the program's end, after the last sound::Pull.
bool AudioOpen();
void AudioClose();

}  // namespace host

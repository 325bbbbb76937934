// The scenes' music steps: all of them are skipped while the sound is off.
#pragma once

#include <cstdint>

namespace scenes {

// True unless the command line turned the sound off.
bool MusicOn();
// PlaybackVolume for every volume from `from` to `to` (both included, up or
// down), each followed by a delay of step_ms milliseconds.
void VolumeRamp(int from, int to, unsigned step_ms);

}  // namespace scenes

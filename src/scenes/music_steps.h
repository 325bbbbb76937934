// The scenes' music steps: all of them are skipped while the sound is off.
#pragma once

#include <cstdint>

namespace scenes {

// True unless the command line turned the sound off.
bool MusicOn();
// Starts song `song` at volume 0, for a ramp or a rise to bring it in.
void StartSongSilent(int16_t song);
// PlaybackVolume for every volume from `from` to `to` (both included, up or
// down), each followed by a delay of step_ms milliseconds.
void VolumeRamp(int from, int to, unsigned step_ms);
// Ramps from 65 down to 0 in steps of step_ms milliseconds, then stops the song.
void EndSong(unsigned step_ms);

}  // namespace scenes

// Song control for the scene tests: each call is written to the trace, so a
// test sees which music steps a scene takes and when, without any sound.
#include <string>

#include "music/song_control.h"
#include "pc/pc.h"

namespace music {

void StartSong(int16_t number) { pc::Trace("StartSong " + std::to_string(number)); }
void StopSong() { pc::Trace("StopSong"); }
void PlaybackVolume(uint8_t volume) { pc::Trace("PlaybackVolume " + std::to_string(volume)); }
void ResetSongControl() {}

}  // namespace music

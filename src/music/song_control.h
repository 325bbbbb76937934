// Song control: a song number becomes music through the sound engine.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace music {

// Loads the card's driver and the song's module and starts playing it.
void StartSong(int16_t number);
// Stops and releases the song that plays.
void StopSong();
// The scenes' volume steps (0 to 65); no engine call while no song is live.
void PlaybackVolume(uint8_t volume);

}  // namespace music

// Song control: a song number becomes music through the emulated PC's sound
// operations, and StopSong takes it all down again. The scenes call it through
// this header only; a test links a fake of it in place of dramor_music.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/pc.h"

namespace music {

// The current song's module file, open only inside StartSong.
extern std::optional<pc::File> SongFile;
extern std::string DriverFileName;
extern uint16_t CardPort;
extern uint8_t CardIrq;
extern uint8_t CardDma;
extern uint16_t UseExpandedMemory;
extern uint8_t ModuleHeader[pc::kModuleHeaderBytes];
extern uint16_t ChannelCount;

// Song 1 "intro.GDM", 2 "resten.GDM", 3 "blaha.GDM". A missing song file is
// the run-time error; a driver, module or output that fails leaves the show
// without music until the next StartSong.
void StartSong(int16_t song);
// Called by StartSong only.
void LoadSong();
void StopSong();
// Forwards to the engine while a song is live.
void PlaybackVolume(uint8_t volume);

// Forgets the song of an earlier show in the same process (one that ended by
// Esc or a run-time error, after the engine was shut down), so the next
// StartSong releases nothing.
void ResetSongControl();

}  // namespace music

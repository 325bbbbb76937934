#include "music/song_control.h"

#include <cstring>

#include "music/driver_files.h"
#include "music/gdm_format.h"
#include "program/options.h"

namespace music {

std::optional<pc::File> SongFile;
std::string DriverFileName;
uint16_t CardPort = 0;
uint8_t CardIrq = 0;
uint8_t CardDma = 0;
uint16_t UseExpandedMemory = 0;
uint8_t ModuleHeader[pc::kModuleHeaderBytes] = {};
uint16_t ChannelCount = 0;

namespace {

static_assert(sizeof(GdmHeader) == pc::kModuleHeaderBytes, "the engine hands back the GDM header whole");

// What of the engine the current song holds; each later stage implies the
// earlier ones.
enum class Held { kNothing, kDriver, kModule, kLive };
Held held = Held::kNothing;

const char* SongFileFor(int16_t song) {
  switch (song) {
    case 1: return "intro.GDM";
    case 2: return "resten.GDM";
    case 3: return "blaha.GDM";
    default: return nullptr;
  }
}

// Gives back what the song holds, newest first.
void Release() {
  if (held == Held::kLive) {
    pc::PlaybackEnd();
    pc::OutputEnd();
  }
  if (held >= Held::kModule) pc::ModuleFree();
  if (held >= Held::kDriver) pc::DriverFree();
  held = Held::kNothing;
}

void CloseSongFile() {
  if (SongFile) SongFile->Close();
  SongFile.reset();
}

}  // namespace

void StartSong(int16_t song) {
  if (show::SoundOff != 0) return;
  pc::Trace("StartSong " + std::to_string(song));
  // Only the new song may be heard: a song still loaded (song 2 under song
  // 3) is stopped and released first.
  Release();
  const char* name = SongFileFor(song);
  if (!name) return;
  SongFile.emplace(pc::File::OpenData(name, "StartSong"));
  LoadSong();
  if (held == Held::kLive) pc::PlaybackBegin();
}

void LoadSong() {
  CardPort = 65535;
  CardIrq = 255;
  CardDma = 255;
  DriverFileName = DriverFileFor(show::CardChoice);
  // The engine's statuses decide how far the song gets; on a failure the
  // show goes on without music and calls nothing more of the engine.
  if (pc::DriverLoad(DriverFileName, 0, 45, 8192, CardPort, CardIrq, CardDma) != 0) {
    CloseSongFile();
    return;
  }
  held = Held::kDriver;
  UseExpandedMemory = pc::ExpandedMemoryPresent() ? 1 : 0;
  const uint16_t loaded = pc::ModuleLoad(*SongFile, 0, UseExpandedMemory, ModuleHeader);
  CloseSongFile();
  if (loaded != 0) {
    Release();
    return;
  }
  held = Held::kModule;
  // memcpy, not std::bit_cast: the browser build's C++ library lacks it.
  GdmHeader header;
  static_assert(sizeof header == sizeof ModuleHeader);
  std::memcpy(&header, ModuleHeader, sizeof header);
  ChannelCount = CountChannels(header);
  if (pc::OutputBegin(static_cast<uint8_t>(ChannelCount), 0) != 0) {
    Release();
    return;
  }
  held = Held::kLive;
}

void StopSong() {
  if (show::SoundOff != 0) return;
  pc::Trace("StopSong");
  Release();
}

void ResetSongControl() {
  held = Held::kNothing;
  SongFile.reset();
}

void PlaybackVolume(uint8_t volume) {
  if (held == Held::kLive) pc::PlaybackVolume(volume);
}

}  // namespace music

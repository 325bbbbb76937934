/*
 * Runs driver and song files through the sound code, with Render pulling the mixed audio in place
 * of a device. DriverFile makes the pc calls one by one around a fixed small module, while Song
 * goes through StartSong and StopSong with the show's own driver files. Both derive a setting from
 * the input's size, so a file replays the same way each time.
 */
#include <string>
#include <vector>

#include "harness.h"
#include "music/driver_files.h"
#include "music/song_control.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "pc/sound/engine.h"
#include "program/options.h"
#include "targets.h"

namespace fuzz {
namespace {

// Music as the host takes it, in blocks of the audio device's usual size.
void Render(double seconds) {
  constexpr std::size_t kBlock = 1024;
  static std::vector<float> block(kBlock * 2);
  auto frames = static_cast<std::size_t>(seconds * pc::kAudioRate);
  while (frames > 0) {
    // The last block may be short: 2500 frames are pulled as 1024, 1024 and 452.
    const std::size_t n = frames < kBlock ? frames : kBlock;
    sound::Pull(block.data(), n);
    frames -= n;
  }
}

void EnsureDriverFiles() {
  // A static's initialiser runs once in the process, so later inputs skip the copying.
  static const bool copied = [] {
    for (int16_t card = 0; card < show::kCardCount; ++card) CopyShowFile(music::DriverFileFor(card));
    return true;
  }();
  (void)copied;
}

}  // namespace

int DriverFile(const uint8_t* data, std::size_t size) {
  static const std::vector<uint8_t> module = TinyModule();
  WriteInput("card.mse", data, size);
  WriteInput("tiny.mod", module.data(), module.size());
  // A file of 70 bytes gives 4 channels, one of 66 gives 0.
  const auto channels = static_cast<uint8_t>(size % 33);
  return RunAsShow([channels] {
    uint16_t port = 65535;
    uint8_t irq = 255, dma = 255;
    if (pc::DriverLoad("card.mse", 0, 45, 8192, port, irq, dma) != 0) return;
    uint16_t expanded = 0;
    uint8_t header[pc::kModuleHeaderBytes];
    pc::File song = pc::File::OpenData("tiny.mod", "StartSong");
    const uint16_t loaded = pc::ModuleLoad(song, 0, expanded, header);
    song.Close();
    if (loaded == 0 && pc::OutputBegin(channels, 0) == 0) {
      pc::PlaybackBegin();
      pc::PlaybackVolume(64);
      Render(0.5);
      pc::PlaybackEnd();
      pc::OutputEnd();
    }
    // The module is freed even when output did not begin, and before the driver.
    if (loaded == 0) pc::ModuleFree();
    pc::DriverFree();
  });
}

int Song(const uint8_t* data, std::size_t size) {
  EnsureDriverFiles();
  WriteInput("intro.GDM", data, size);
  const auto card = static_cast<int16_t>(size % show::kCardCount);
  return RunAsShow([card] {
    show::SoundOff = 0;
    show::CardChoice = card;
    music::StartSong(1);
    music::PlaybackVolume(64);
    Render(3.0);
    music::PlaybackVolume(0);
    music::StopSong();
  });
}

}  // namespace fuzz

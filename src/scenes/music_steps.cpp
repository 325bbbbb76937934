/*
 * Gates song control on the sound switch, so with sound off the ramps take no time either.
 */
#include "scenes/music_steps.h"

#include "music/song_control.h"
#include "pc/pc.h"
#include "program/options.h"

namespace scenes {

bool MusicOn() { return show::SoundOff == 0; }

void StartSongSilent(int16_t song) {
  if (!MusicOn()) return;
  music::StartSong(song);
  music::PlaybackVolume(0);
}

void VolumeRamp(int from, int to, unsigned step_ms) {
  if (!MusicOn()) return;
  const int dir = from <= to ? 1 : -1;
  for (int v = from;; v += dir) {
    music::PlaybackVolume(static_cast<uint8_t>(v));
    pc::Delay(step_ms);
    // Tested after the step, so `to` itself is set and from == to still gives one step.
    if (v == to) break;
  }
}

void EndSong(unsigned step_ms) {
  if (!MusicOn()) return;
  VolumeRamp(65, 0, step_ms);
  music::StopSong();
}

}  // namespace scenes

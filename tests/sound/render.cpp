/*
 * Prepares a sound engine for the tests and collects what it plays. DriverProfile parses a card's
 * file from the source tree, Start hands that profile and a module to the engine and begins
 * playback, and PullFrames then draws interleaved stereo, which Mono averages to one channel.
 */
#include "render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/sound/driver_file.h"

namespace soundtest {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

sound::Profile DriverProfile(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadFile(std::string(DRAMOR_SOURCE_DIR) + "/data/" + file);
  const sound::DriverFileResult result = sound::ParseDriverFile(bytes);
  EXPECT_TRUE(result.profile.has_value()) << file << ": " << result.error;
  return result.profile.value_or(sound::Profile{});
}

std::string RealWorld(const std::string& name) {
  const std::string path = std::string(DRAMOR_REALWORLD_DIR) + "/gdm/" + name;
  return std::filesystem::exists(path) ? path : std::string();
}

void Start(sound::Engine& engine, const sound::Profile& profile, const std::vector<uint8_t>& module,
           int channels, uint8_t volume) {
  engine.SetDriver(profile);
  // A failed ASSERT leaves only Start, not the calling test, which goes on with an engine that is
  // not playing.
  ASSERT_EQ(engine.LoadModule(module), "");
  ASSERT_TRUE(engine.BeginOutput(channels));
  engine.BeginPlayback();
  engine.SetVolume(volume);
}

std::vector<float> PullFrames(sound::Engine& engine, std::size_t frames, std::size_t block) {
  std::vector<float> out(frames * 2);
  // The last block is cut to what is left: 30000 frames in blocks of 77 end with one of 47. A
  // block of 0 would loop forever.
  for (std::size_t at = 0; at < frames; at += block) engine.Pull(&out[at * 2], std::min(block, frames - at));
  return out;
}

std::vector<float> Mono(const std::vector<float>& stereo) {
  std::vector<float> mono(stereo.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  return mono;
}

}  // namespace soundtest

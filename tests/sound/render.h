// Renders modules through the engine with a card's driver file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/sound/engine.h"
#include "pc/sound/profile.h"

namespace soundtest {

// A driver file of data/, parsed; fails the test when it does not parse.
sound::Profile DriverProfile(const std::string& file);
std::vector<uint8_t> ReadFile(const std::string& path);
// A real-world module's path, or "" when the folder is absent.
std::string RealWorld(const std::string& name);

// Loads `module` into `engine` with `profile` and starts playing it.
void Start(sound::Engine& engine, const sound::Profile& profile, const std::vector<uint8_t>& module,
           int channels, uint8_t volume = 64);
// Interleaved stereo 48000 Hz frames from the engine, pulled in blocks.
std::vector<float> PullFrames(sound::Engine& engine, std::size_t frames, std::size_t block = 1024);
// Left and right averaged.
std::vector<float> Mono(const std::vector<float>& stereo);

}  // namespace soundtest

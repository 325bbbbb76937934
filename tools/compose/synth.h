// Turns an instrument's description into 8-bit sample data.
#pragma once

#include <cstdint>
#include <vector>

#include "score.h"

namespace compose {

// The rate a sample plays at for note C-4. With one cycle every kCycle samples,
// C-4 sounds at 261.3 Hz, close to the tempered middle C.
constexpr int kSampleRate = 16726;
constexpr int kCycle = 64;

struct SampleData {
  std::vector<uint8_t> pcm;  // unsigned, 128 = silence
  int loopStart = -1;        // -1: no loop; else the loop runs to the end
};

SampleData Synthesise(const Instrument& ins);

// The rate note C-4 plays the instrument's sample at: kSampleRate, detuned.
uint16_t PlaybackRate(const Instrument& ins);

}  // namespace compose

// Small modules made on the spot, for renderings whose content is known:
// written as IT, whose 16-bit samples and exact note rates keep the test
// signals clean.
#pragma once

#include <cstdint>
#include <vector>

namespace soundtest {

struct TestSample {
  std::vector<int16_t> data;
  bool loop = true;       // the whole sample loops
  uint32_t rate = 44100;  // playback rate of the middle note
};

struct TestNote {
  int row;
  int channel;
  int semitones = 0;  // above the middle note
  int sample = 1;     // 1-based
};

struct TestSong {
  int channels = 1;
  std::vector<TestSample> samples;
  std::vector<std::vector<TestNote>> patterns;  // 64 rows each
  std::vector<uint8_t> orders;
};

std::vector<uint8_t> WriteIt(const TestSong& song);

// One channel holding a looped sine of `period` frames at amplitude `peak`
// (of 32767), played at 44100 Hz: a steady tone of 44100 / period Hz.
std::vector<uint8_t> ToneModule(int period, int peak);
// One channel of looped white noise at 44100 Hz.
std::vector<uint8_t> NoiseModule();
// `channels` channels busy with notes on every row, for timing the mixer.
std::vector<uint8_t> BusyModule(int channels);

}  // namespace soundtest

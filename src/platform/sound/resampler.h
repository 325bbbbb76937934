// Raises a card's output rate to the host's: a windowed-sinc interpolator
// whose pass band ends below the card's Nyquist frequency, so nothing above
// what the card could play reaches the output.
//
// Deterministic: the position moves in exact integer steps of in/out, and
// the same input gives the same output however the calls are split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

class Resampler {
 public:
  // in_rate <= out_rate; channels 1 or 2. Output is always stereo (mono is
  // copied to both sides).
  Resampler(int in_rate, int out_rate, int channels);

  // How many more input frames Produce(frames) needs beyond those pushed.
  std::size_t InputNeeded(std::size_t out_frames) const;
  // Room for n input frames (channels values each), to be filled before the
  // next call.
  float* Append(std::size_t n);
  // frames interleaved stereo frames; InputNeeded(frames) must have been
  // appended.
  void Produce(float* out, std::size_t frames);

  // Half the filter's length in input frames: the output trails the input
  // by this much.
  static constexpr int kHalfTaps = 32;
  // Calls of Produce up to this many frames never allocate.
  static constexpr int kMaxBlock = 1024;

 private:
  static constexpr int kTaps = 2 * kHalfTaps;
  static constexpr int kPhases = 512;

  int64_t in_rate_, out_rate_;
  int channels_;
  std::vector<float> kernel_;  // (kPhases + 1) rows of kTaps
  std::vector<float> input_;   // interleaved frames; input_[0] is frame base_
  int64_t base_ = 0;
  int64_t pos_ = 0;   // the frame at or before the next output instant
  int64_t frac_ = 0;  // how far past pos_, in 1/out_rate_ frames
};

}  // namespace sound

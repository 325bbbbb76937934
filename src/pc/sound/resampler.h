// Raises a card's output rate to the host's: a windowed-sinc interpolator
// whose pass band ends below the card's Nyquist frequency, so nothing above
// what the card could play reaches the output.
//
// Deterministic: the position moves in exact integer steps of in/out, and
// the same input gives the same output however the calls are split.
//
// Where the two rates share a large divisor (44100 and 22050 against 48000
// repeat every 160 or 320 output frames), the output instants fall on few
// distinct fractions; each gets its own kernel, blended between the two
// nearest table rows once when the resampler is made, so an output frame is
// one dot product instead of two and a blend. Other ratios (the Gravis
// card's voice-dependent rates) blend per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sound {

class Resampler {
 public:
  // in_rate <= out_rate; channels 1 or 2. Output is always stereo (mono is
  // copied to both sides).
  // per_phase false always blends per frame (for comparing the two ways).
  Resampler(int in_rate, int out_rate, int channels, bool per_phase = true);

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
  // The most distinct output fractions that get a kernel of their own
  // (at 64 taps, 128 KB of kernels).
  static constexpr int64_t kMaxFixedPhases = 512;

  void ProduceBlended(float* out, std::size_t frames);
  void ProduceFixed(float* out, std::size_t frames);

  // The kernels depend on the rates alone: built once and shared.
  static std::shared_ptr<const std::vector<float>> SharedKernel();
  static std::shared_ptr<const std::vector<float>> SharedPhaseKernel(int64_t in_rate, int64_t out_rate,
                                                                     int64_t step);

  int64_t in_rate_, out_rate_;
  int channels_;
  std::shared_ptr<const std::vector<float>> kernel_;  // (kPhases + 1) rows of kTaps
  // With a kernel per output fraction: frac_ / step_ picks the row of
  // phase_kernel_ (out_rate_ / step_ rows of kTaps); none otherwise.
  std::shared_ptr<const std::vector<float>> phase_kernel_;
  int64_t step_ = 1;
  std::vector<float> input_;  // interleaved frames; input_[0] is frame base_
  int64_t base_ = 0;
  int64_t pos_ = 0;   // the frame at or before the next output instant
  int64_t frac_ = 0;  // how far past pos_, in 1/out_rate_ frames
};

}  // namespace sound

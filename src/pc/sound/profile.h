// How one sound card sounded: the output format its driver file describes.
#pragma once

#include <cstdint>
#include <string>

namespace sound {

// The resampling a card's mixer used to play a sample at another pitch.
enum class Interpolation : uint8_t { kNone, kLinear, kCubic, kSinc };

struct Profile {
  std::string card;   // the card's name, for messages
  uint16_t port = 0;  // the card's factory settings, handed back to the show
  uint8_t irq = 0;
  uint8_t dma = 0;
  int bits = 16;     // 8: unsigned bytes to the DAC; 16: signed words
  int channels = 2;  // 1 mono, 2 stereo
  Interpolation interpolation = Interpolation::kNone;
  // A fixed output rate in Hz, or 0 when the rate follows the voice count.
  int rate = 0;
  // Cards whose mixer serves every voice in turn (the Gravis GF1): the time
  // one voice takes, in microseconds, and the fewest voices it ever serves.
  double voice_time_us = 0;
  int min_voices = 0;

  // The output rate with this many voices (the module's channels) in use.
  int RateFor(int voices) const;
};

}  // namespace sound

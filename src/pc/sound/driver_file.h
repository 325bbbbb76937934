// The driver files: a small text format that describes one card.
//
//   dramor sound driver 1        first line, always
//   # a comment                  blank lines and comments anywhere after it
//   card Sound Blaster 16        the card's name (the rest of the line)
//   port 220h                    factory settings: port (hex, with h), irq, dma
//   irq 5
//   dma 1
//   bits 16                      8 or 16
//   output stereo                mono or stereo
//   interpolation none           none, linear, cubic or sinc
//   rate 44100                   a fixed rate, 4000 to 48000 Hz, or instead:
//   voice-time-us 1.619695497    the time the card spends on each voice and
//   min-voices 14                the fewest voices it serves (rate follows voices)
//
// Every key appears once; all but `rate` / `voice-time-us` + `min-voices`
// (one of the two forms) are required.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pc/sound/profile.h"

namespace sound {

// A driver file is a few hundred bytes; anything larger is not one.
inline constexpr std::size_t kMaxDriverFileBytes = 4096;

struct DriverFileResult {
  std::optional<Profile> profile;
  std::string error;  // "line N: ..." when profile is empty
};

DriverFileResult ParseDriverFile(std::span<const uint8_t> bytes);

}  // namespace sound

// The command line: the sound switch and the chosen card.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace show {

// 1: no music at all; no engine operation is ever called.
extern int16_t SoundOff;
// One of the card choices below.
extern int16_t CardChoice;

// The values CardChoice takes: the five cards with a driver file (0 to
// kCardCount - 1), none given yet, and no sound.
enum Card : int16_t {
  kCardSb2 = 0,
  kCardGus = 1,
  kCardSb16 = 2,
  kCardSbPro = 3,
  kCardSb1 = 4,
  kNoCardGiven = 45,
  kNoSoundCard = 46,
};
inline constexpr int16_t kCardCount = 5;

// Splits at every character of code 32 or less, as DOS does.
std::vector<std::string> SplitCommandLine(std::string_view line);

void ParseOptions();
void PrintBanner();
void PrintOptions();

}  // namespace show

// The command line: the sound switch and the chosen card.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace show {

// 1: no music at all; no engine operation is ever called.
extern int16_t SoundOff;
// 0 SB 2.0, 1 GUS, 2 SB 16, 3 SB Pro, 4 SB 1.0, 45 none given, 46 no sound.
extern int16_t CardChoice;

inline constexpr int16_t kNoCardGiven = 45;
inline constexpr int16_t kNoSoundCard = 46;

// Splits at every character of code 32 or less, as DOS does.
std::vector<std::string> SplitCommandLine(std::string_view line);

void ParseOptions();
void PrintBanner();
void PrintOptions();

}  // namespace show

// The scroll texts: one shared buffer, loaded byte for byte from a text file.
#pragma once

#include <cstdint>
#include <string>

namespace assets {

inline constexpr int kScrollTextBytes = 3202;

// The file that LoadScrollText reads: "i01.das", later "g01.das".
extern std::string ScrollTextFileName;
extern uint8_t ScrollText[kScrollTextBytes];
extern int16_t ScrollTextLength;

void LoadScrollText();

}  // namespace assets

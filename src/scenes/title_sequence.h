// The title sequence's state.
#pragma once

#include <cstdint>

namespace scenes {

// Hold in milliseconds of title screens 1, 2, 4 and 5; set to 1 at the start.
extern int16_t TitleHold;

inline constexpr int16_t kTitleY = 90;
inline constexpr uint8_t kTitleVolumeTop = 64;

}  // namespace scenes

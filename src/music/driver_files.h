// The driver file of each card choice. Plain data: the show, its tests and
// the fuzz targets read it without linking song control.
#pragma once

#include <cstdint>

namespace music {

// The driver file for a card choice (show::Card); empty for a choice without one.
const char* DriverFileFor(int16_t card_choice);

}  // namespace music

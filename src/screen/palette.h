// Palette tables and the 64-step fades, all through the colour registers.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace screen {

// What fade-ins climb toward: 256 entries of red, green, blue (0 to 63).
extern uint8_t TargetPalette[pc::kDacBytes];

void InitTitlePalette();
void CaptureTargetPalette();
void BlackPalette();
void ZeroPalette();
void FadeOut();
void FadeIn();

// One step of each fade, without a retrace wait (the curve scroller steps
// its palette once a frame this way).
void FadeOutStep();
void FadeInStep();

// The fixed entries of the title palette: the box colour, the font's blues.
void SetFixedColors();

}  // namespace screen

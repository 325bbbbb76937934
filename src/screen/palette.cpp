#include "screen/palette.h"

#include "pc/pc.h"
#include "screen/pages.h"

namespace screen {

uint8_t TargetPalette[pc::kDacBytes] = {};

void SetFixedColors() {
  // Written as full bytes: the DAC keeps the low 6 bits, so 255 shows as 63
  // and the greens 195 + 5k as 3 + 5k.
  SetDacColor(254, 40, 0, 255);
  SetDacColor(255, 0, 0, 255);
  for (int k = 0; k < 8; ++k)
    SetDacColor(static_cast<uint8_t>(199 + k), 0, static_cast<uint8_t>(195 + 5 * k), 255);
}

void InitTitlePalette() {
  // i, i, i for every entry: under the 6-bit rule a grey ramp that repeats
  // every 64 entries.
  for (int i = 0; i < pc::kDacEntries; ++i) {
    const auto v = static_cast<uint8_t>(i);
    SetDacColor(v, v, v, v);
  }
  SetFixedColors();
}

void CaptureTargetPalette() {
  for (int i = 0; i < pc::kDacEntries; ++i) {
    GetDacColor(static_cast<uint8_t>(i), TargetPalette[i * 3], TargetPalette[i * 3 + 1],
                TargetPalette[i * 3 + 2]);
  }
}

void BlackPalette() {
  AwaitRetrace();
  for (int i = 0; i < pc::kDacEntries; ++i) SetDacColor(static_cast<uint8_t>(i), 0, 0, 0);
}

void ZeroPalette() {
  pc::PortOut(0x3C8, 0);
  for (std::size_t i = 0; i < pc::kDacBytes; ++i) pc::PortOut(0x3C9, 0);
}

// The fades keep no copy of where they started: each step reads every entry
// back from the DAC and moves it one level.
void FadeOutStep() {
  for (int i = 0; i < pc::kDacEntries; ++i) {
    uint8_t c[3];
    GetDacColor(static_cast<uint8_t>(i), c[0], c[1], c[2]);
    for (uint8_t& v : c) {
      if (v > 0) --v;
    }
    SetDacColor(static_cast<uint8_t>(i), c[0], c[1], c[2]);
  }
}

void FadeInStep() {
  for (int i = 0; i < pc::kDacEntries; ++i) {
    uint8_t c[3];
    GetDacColor(static_cast<uint8_t>(i), c[0], c[1], c[2]);
    for (int k = 0; k < 3; ++k) {
      if (c[k] < TargetPalette[i * 3 + k]) ++c[k];
    }
    SetDacColor(static_cast<uint8_t>(i), c[0], c[1], c[2]);
  }
}

void FadeOut() {
  for (int step = 0; step < 64; ++step) {
    AwaitRetrace();
    FadeOutStep();
  }
}

void FadeIn() {
  for (int step = 0; step < 64; ++step) {
    AwaitRetrace();
    FadeInStep();
  }
}

}  // namespace screen

// Pictures appended to the program's own file behind a trailer, or plain
// PCX files, decoded into a page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/pages.h"

namespace assets {

inline constexpr int kPackedSlots = 25;
inline constexpr int kPackedNameChars = 12;

struct PackedDirectory {
  int16_t PackedCount;
  // Pascal strings: a length byte and 12 characters; entries 1 to 25 at [0..24].
  uint8_t PackedNames[kPackedSlots][1 + kPackedNameChars];
  // Absolute positions in the program's file; slots 1 to 25 at [0..24].
  int32_t PackedOffsets[kPackedSlots];
  bool PackedFound;
};
extern PackedDirectory PackedData;

// Sets PackedNames entry k (1 to 25), cut to 12 characters.
void SetPackedName(int k, const char* name);

void OpenPackedData();
void LoadPcxImage(int16_t index, screen::ScreenPage page, bool setPalette);

// Decodes run-length pixel data into a 64000-byte page, stopping at the page's
// end or at the end of the data, whichever comes first; returns the number of
// pixels written. Pixels beyond that count keep what they held.
std::size_t DecodePcxPixels(const uint8_t* data, std::size_t size, screen::ScreenPage page);

}  // namespace assets

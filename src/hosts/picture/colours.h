// A picture's colour register indices turned into the colours a VGA monitor
// shows: 32-bit ARGB pixels (0xAARRGGBB, alpha 255) for a window or a
// scaler, or 8-bit RGB bytes for an image or video file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/host.h"

namespace picture {

// The 256 colours of the DAC, each 6-bit component widened by pc::DacTo8Bit.
void PaletteToArgb(const uint8_t (&dac)[pc::kDacBytes], uint32_t (&palette)[pc::kDacEntries]);

// One row of pc::kScreenWidth colour register indices, or its first count.
void RowToArgb(const uint8_t* indices, const uint32_t (&palette)[pc::kDacEntries], uint32_t* out,
               int count = pc::kScreenWidth);

// All pixels of the picture, row after row, pc::kScreenWidth a row.
void PictureToArgb(const pc::Picture& picture, uint32_t* out);

// count ARGB pixels as red, green, blue bytes (3 * count of them).
void ArgbToRgb(const uint32_t* argb, std::size_t count, uint8_t* rgb);

// The picture as the monitor shows it, pc::kScreenWidth x pc::kScreenHeight
// pixels of 8-bit red, green, blue.
std::vector<uint8_t> PictureToRgb(const pc::Picture& picture);

}  // namespace picture

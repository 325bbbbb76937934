/*
 * Converts in two steps: the colour registers become a palette of ready-made pixels, then each
 * index is a plain table lookup. RGB output goes through a complete ARGB picture first, so both
 * forms share the same colours.
 */
#include "hosts/picture/colours.h"

namespace picture {

void PaletteToArgb(const uint8_t (&dac)[pc::kDacBytes], uint32_t (&palette)[pc::kDacEntries]) {
  for (int i = 0; i < pc::kDacEntries; ++i) {
    const uint32_t r = pc::DacTo8Bit(dac[3 * i]);
    const uint32_t g = pc::DacTo8Bit(dac[3 * i + 1]);
    const uint32_t b = pc::DacTo8Bit(dac[3 * i + 2]);
    // Components 0x12, 0x34 and 0x56 give 0xFF123456.
    palette[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

void RowToArgb(const uint8_t* indices, const uint32_t (&palette)[pc::kDacEntries], uint32_t* out, int count) {
  for (int x = 0; x < count; ++x) out[x] = palette[indices[x]];
}

void PictureToArgb(const pc::Picture& picture, uint32_t* out) {
  // The 256 entries are widened once, not each of the 64000 pixels' colours.
  uint32_t palette[pc::kDacEntries];
  PaletteToArgb(picture.dac, palette);
  for (int y = 0; y < pc::kScreenHeight; ++y)
    RowToArgb(picture.pixels + y * pc::kScreenWidth, palette, out + y * pc::kScreenWidth);
}

void ArgbToRgb(const uint32_t* argb, std::size_t count, uint8_t* rgb) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t v = argb[i];
    // Narrowing to a byte drops the higher bits, alpha among them: 0xFF123456 gives 0x12, then
    // 0x34, then 0x56.
    rgb[3 * i] = static_cast<uint8_t>(v >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(v >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(v);
  }
}

std::vector<uint8_t> PictureToRgb(const pc::Picture& picture) {
  std::vector<uint32_t> argb(pc::kScreenBytes);
  PictureToArgb(picture, argb.data());
  std::vector<uint8_t> rgb(pc::kScreenBytes * 3);
  ArgbToRgb(argb.data(), argb.size(), rgb.data());
  return rgb;
}

}  // namespace picture

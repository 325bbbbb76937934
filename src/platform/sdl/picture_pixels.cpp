/*
 * Turns a picture into ARGB by building a 256-entry colour table from its DAC once, then looking
 * each pixel's index up in it.
 */
#include "platform/sdl/picture_pixels.h"

#include "platform/host.h"
#include "platform/sdl/layout.h"

namespace sdlhost {

void PaletteToArgb(const uint8_t (&dac)[768], uint32_t (&palette)[256]) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t r = pc::DacTo8Bit(dac[3 * i]);
    const uint32_t g = pc::DacTo8Bit(dac[3 * i + 1]);
    const uint32_t b = pc::DacTo8Bit(dac[3 * i + 2]);
    // Alpha is always 0xFF, opaque; components of 255, 128 and 0 give 0xFFFF8000.
    palette[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

void RowToArgb(const uint8_t* indices, const uint32_t (&palette)[256], uint32_t* out) {
  for (int x = 0; x < kPictureWidth; ++x) out[x] = palette[indices[x]];
}

void PictureToArgb(const pc::Picture& picture, uint32_t* out) {
  uint32_t palette[256];
  PaletteToArgb(picture.dac, palette);
  for (int y = 0; y < kPictureHeight; ++y)
    RowToArgb(picture.pixels + y * kPictureWidth, palette, out + y * kPictureWidth);
}

}  // namespace sdlhost

// The PCX picture files of the show: the 128-byte header, the run-length code
// and the 256-colour palette at the end. The show's loader skips the header;
// the picture generator writes it and the packer checks it.
#pragma once

#include <cstdint>

#include "assets/little_endian.h"

namespace assets {

inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kPcxPaletteBytes = 768;
// A byte from 192 up starts a run; its low 6 bits are the length.
inline constexpr uint8_t kPcxRunFlag = 0xC0;
inline constexpr int kPcxMaxRun = 63;
// The byte that usually stands between the pixel data and the palette.
inline constexpr uint8_t kPcxPaletteMarker = 0x0C;

struct PcxHeader {
  uint8_t manufacturer;    // 10
  uint8_t version;         // 5: with a 256-colour palette at the end
  uint8_t encoding;        // 1: run-length
  uint8_t bits_per_pixel;  // per plane
  Le16 x_min, y_min, x_max, y_max;
  Le16 h_dpi, v_dpi;
  uint8_t ega_palette[48];
  uint8_t reserved;
  uint8_t planes;
  Le16 bytes_per_line;
  Le16 palette_info;  // 1: colour
  Le16 h_screen, v_screen;
  uint8_t filler[54];
};
static_assert(sizeof(PcxHeader) == kPcxHeaderBytes);

// A picture as the show needs it: 320 x 200, one 8-bit plane, 320 bytes a line.
constexpr bool IsShowPicture(const PcxHeader& h) {
  return h.manufacturer == 10 && h.version == 5 && h.encoding == 1 && h.bits_per_pixel == 8 &&
         h.planes == 1 && h.x_max.get() >= h.x_min.get() && h.x_max.get() - h.x_min.get() + 1 == 320 &&
         h.y_max.get() >= h.y_min.get() && h.y_max.get() - h.y_min.get() + 1 == 200 &&
         h.bytes_per_line.get() == 320;
}

constexpr PcxHeader ShowPictureHeader() {
  PcxHeader h{};
  h.manufacturer = 10;
  h.version = 5;
  h.encoding = 1;
  h.bits_per_pixel = 8;
  h.x_max.set(319);
  h.y_max.set(199);
  h.h_dpi.set(72);
  h.v_dpi.set(72);
  h.planes = 1;
  h.bytes_per_line.set(320);
  h.palette_info.set(1);
  h.h_screen.set(320);
  h.v_screen.set(200);
  return h;
}

}  // namespace assets

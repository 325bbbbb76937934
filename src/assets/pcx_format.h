// The PCX picture files of the show: the 128-byte header, the run-length code
// and the 256-colour palette at the end. The show's loader skips the header;
// the picture generator writes it and the packer checks it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "assets/little_endian.h"
#include "pc/pc.h"

namespace assets {

inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kPcxPaletteBytes = 768;
// A byte from 192 up starts a run; its low 6 bits are the length.
inline constexpr uint8_t kPcxRunFlag = 0xC0;
inline constexpr int kPcxMaxRun = 63;
// The byte that usually stands between the pixel data and the palette.
inline constexpr uint8_t kPcxPaletteMarker = 0x0C;
// The show's loader reads the encoded pixels with one block read of this
// many bytes; a picture whose pixels need more loses its last ones.
inline constexpr std::size_t kPcxReadBytes = 65535;
inline constexpr std::size_t kPcxPixels = pc::kScreenBytes;

struct PcxRunsRead {
  std::size_t bytes;   // encoded bytes taken
  std::size_t pixels;  // pixels given
};

// Walks run-length pixel data and hands each run (or single pixel) to
// put(first_pixel, value, count), up to 64000 pixels or the data's end,
// whichever comes first. A run that crosses the 64000th pixel is cut there; a
// run of length 0 (the byte 192) gives nothing but still takes its value
// byte; a run byte that is the data's last byte has no value and is dropped.
template <typename Put>
constexpr PcxRunsRead ReadPcxRuns(const uint8_t* data, std::size_t size, Put&& put) {
  std::size_t in = 0, out = 0;
  while (out < kPcxPixels && in < size) {
    const uint8_t b = data[in++];
    if (b < kPcxRunFlag) {
      put(out, b, std::size_t{1});
      ++out;
      continue;
    }
    if (in == size) break;
    const uint8_t value = data[in++];
    const std::size_t count = std::min<std::size_t>(b - kPcxRunFlag, kPcxPixels - out);
    put(out, value, count);
    out += count;
  }
  return {in, out};
}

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
         h.planes == 1 && h.x_max.get() >= h.x_min.get() &&
         h.x_max.get() - h.x_min.get() + 1 == pc::kScreenWidth && h.y_max.get() >= h.y_min.get() &&
         h.y_max.get() - h.y_min.get() + 1 == pc::kScreenHeight && h.bytes_per_line.get() == pc::kScreenWidth;
}

constexpr PcxHeader ShowPictureHeader() {
  PcxHeader h{};
  h.manufacturer = 10;
  h.version = 5;
  h.encoding = 1;
  h.bits_per_pixel = 8;
  h.x_max.set(pc::kScreenWidth - 1);
  h.y_max.set(pc::kScreenHeight - 1);
  h.h_dpi.set(72);
  h.v_dpi.set(72);
  h.planes = 1;
  h.bytes_per_line.set(pc::kScreenWidth);
  h.palette_info.set(1);
  h.h_screen.set(pc::kScreenWidth);
  h.v_screen.set(pc::kScreenHeight);
  return h;
}

}  // namespace assets

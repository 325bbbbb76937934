#include "pcx_encoder.h"

#include <cstring>

#include "assets/pcx_format.h"

namespace pcx {

std::vector<uint8_t> EncodeShowPicture(const uint8_t* pixels, const uint8_t* palette) {
  const assets::PcxHeader header = assets::ShowPictureHeader();
  std::vector<uint8_t> out(sizeof header);
  std::memcpy(out.data(), &header, sizeof header);
  // Runs stop at the end of each scan line, as the format asks of writers;
  // a value that looks like a run byte is always stored as a run.
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = pixels + y * kWidth;
    for (int x = 0; x < kWidth;) {
      const uint8_t v = row[x];
      int n = 1;
      while (x + n < kWidth && n < assets::kPcxMaxRun && row[x + n] == v) ++n;
      if (n > 1 || v >= assets::kPcxRunFlag) out.push_back(static_cast<uint8_t>(assets::kPcxRunFlag | n));
      out.push_back(v);
      x += n;
    }
  }
  out.push_back(assets::kPcxPaletteMarker);
  out.insert(out.end(), palette, palette + assets::kPcxPaletteBytes);
  return out;
}

}  // namespace pcx

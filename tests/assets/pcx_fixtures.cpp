/*
 * Builds test inputs in memory: palettes and pixel pages from simple formulas, the encoded form of
 * a page, and the file or trailer bytes around them. EncodePage output fits PcxFile, which puts
 * back the header, marker and palette that EncodePage strips.
 */
#include "pcx_fixtures.h"

#include <cstring>

#include "assets/packed_trailer.h"
#include "pcx_encoder.h"

namespace assets_test {

std::vector<uint8_t> TestPalette(uint8_t salt) {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) {
    // Sums wrap at 256: entry 10 with salt 1 gives 11, 246, 81, and entry 255 gives red 0.
    p[3 * i] = static_cast<uint8_t>(i + salt);
    p[3 * i + 1] = static_cast<uint8_t>(255 - i + salt);
    p[3 * i + 2] = static_cast<uint8_t>((i ^ 0x5A) + salt);
  }
  return p;
}

std::vector<uint8_t> PcxFile(const std::vector<uint8_t>& encoded, const std::vector<uint8_t>& palette,
                             uint8_t header_fill) {
  std::vector<uint8_t> f;
  f.reserve(128 + encoded.size() + 1 + palette.size());
  f.assign(128, header_fill);
  Append(f, encoded);
  f.push_back(0x0C);
  Append(f, palette);
  return f;
}

std::vector<uint8_t> EncodePage(const std::vector<uint8_t>& page) {
  // The show's own encoder, without its header and palette.
  const std::vector<uint8_t> palette(768, 0);
  std::vector<uint8_t> file = pcx::EncodeShowPicture(page.data(), palette.data());
  // Drops the 128-byte header and the last 769 bytes, which are the 0Ch marker plus 768 palette
  // bytes.
  return std::vector<uint8_t>(file.begin() + 128, file.end() - 769);
}

// The top half has bars 40 pixels wide, which give runs; below, each pixel differs from its
// neighbour. With salt 1, (80, 10) is 74 + 10 + 1 = 85.
std::vector<uint8_t> PatternPage(uint8_t salt) {
  std::vector<uint8_t> page(64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      page[y * 320 + x] = static_cast<uint8_t>(y < 100 ? (x / 40) * 37 + y + salt : (x * 7 + y * 3) ^ salt);
  return page;
}

std::vector<uint8_t> Trailer(const std::vector<int32_t>& slots, int length_byte,
                             const std::string& signature) {
  assets::PackedTrailer t{};
  for (std::size_t k = 0; k < slots.size(); ++k) t.offsets[k].set(slots[k]);
  t.signature_length = static_cast<uint8_t>(length_byte);
  // Copies no more than the field holds; a shorter signature leaves zeros after it.
  std::memcpy(t.signature, signature.data(), std::min(signature.size(), sizeof t.signature));
  const auto* b = reinterpret_cast<const uint8_t*>(&t);
  return std::vector<uint8_t>(b, b + sizeof t);
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace assets_test

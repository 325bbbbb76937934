// dramor-make-icon PICTURE SIZE OUT: the program's icon, SIZE x SIZE pixels,
// as a PNG file: the ringed planet of the show's own picture.
//
// Up to 32 pixels the icon is drawn for its size (hostcommon::DrawIcon): the
// picture shrunk that far is an unreadable blur. Larger, it is cut from the
// picture, a square with the planet and its whole ring; each icon pixel is
// the average of the picture's pixels under it, each weighed by the part of
// it that the icon pixel covers: enlarged, a picture pixel stays one block of
// colour with a blended edge at most, as sharp as the window's scaling.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/pcx_format.h"
#include "hosts/common/icon.h"
#include "hosts/png/png_file.h"

namespace {

constexpr int kWidth = pc::kScreenWidth;
// The planet's square: its ring reaches from x 128 to 300, its top is the
// picture's top row.
constexpr int kCutLeft = 126;
constexpr int kCutTop = 0;
constexpr int kCutSize = 176;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

bool ReadPicture(const std::string& path, std::vector<Rgb>& pixels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || bytes.size() < assets::kPcxHeaderBytes + assets::kPcxPaletteBytes) return false;
  const uint8_t* palette = bytes.data() + bytes.size() - assets::kPcxPaletteBytes;
  std::vector<uint8_t> indices(assets::kPcxPixels);
  const auto read =
      assets::ReadPcxRuns(bytes.data() + assets::kPcxHeaderBytes,
                          bytes.size() - assets::kPcxHeaderBytes - assets::kPcxPaletteBytes,
                          [&](std::size_t at, uint8_t value, std::size_t count) {
                            std::fill_n(indices.begin() + static_cast<std::ptrdiff_t>(at), count, value);
                          });
  if (read.pixels != assets::kPcxPixels) return false;
  pixels.resize(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const uint8_t* c = palette + 3 * indices[i];
    pixels[i] = {double(c[0]), double(c[1]), double(c[2])};
  }
  return true;
}

// How much of source pixel s (of n) falls inside icon pixel d (of size).
double Overlap(int s, int d, int n, int size) {
  const double from = double(d) * n / size, to = double(d + 1) * n / size;
  return std::max(0.0, std::min<double>(to, s + 1) - std::max<double>(from, s));
}

std::vector<uint8_t> Icon(const std::vector<Rgb>& picture, int size) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb sum;
      double weight = 0;
      for (int sy = y * kCutSize / size; sy <= (y + 1) * kCutSize / size && sy < kCutSize; ++sy) {
        const double wy = Overlap(sy, y, kCutSize, size);
        for (int sx = x * kCutSize / size; sx <= (x + 1) * kCutSize / size && sx < kCutSize; ++sx) {
          const double w = wy * Overlap(sx, x, kCutSize, size);
          const Rgb& p = picture[(kCutTop + sy) * kWidth + kCutLeft + sx];
          sum.r += w * p.r;
          sum.g += w * p.g;
          sum.b += w * p.b;
          weight += w;
        }
      }
      uint8_t* out = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
      out[0] = static_cast<uint8_t>(sum.r / weight + 0.5);
      out[1] = static_cast<uint8_t>(sum.g / weight + 0.5);
      out[2] = static_cast<uint8_t>(sum.b / weight + 0.5);
    }
  }
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: dramor-make-icon PICTURE SIZE OUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  std::vector<Rgb> picture;
  if (size < 1 || size > 4096) {
    std::fprintf(stderr, "dramor-make-icon: %s is no icon size\n", argv[2]);
    return 2;
  }
  if (!ReadPicture(argv[1], picture)) {
    std::fprintf(stderr, "dramor-make-icon: %s is not the show's 320 x 200 PCX picture\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> icon =
      size <= hostcommon::kSmallIconLargest ? hostcommon::DrawIcon(size) : Icon(picture, size);
  if (!png::WriteFile(argv[3], png::EncodeRgb(icon.data(), size, size))) {
    std::fprintf(stderr, "dramor-make-icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

/*
 * Fits a picture to a terminal whose cells each show two pixels, one above the other, and matches
 * colours to the xterm 256-colour palette. An AreaSampler works out its taps and weights once,
 * when made. Unless it samples the nearest pixel, Sample applies them to columns first and rows
 * second, with rows_ holding the result in between; so two threads must not call it on one sampler
 * at once.
 */
#include "hosts/picture/half_blocks.h"

#include <algorithm>
#include <cstdlib>

#include "hosts/picture/layout.h"

namespace picture {

CellArea CellAreaFor(int terminal_cols, int terminal_rows) {
  CellArea area;
  if (terminal_cols <= 0 || terminal_rows <= 0) return area;
  const Rect r = LayoutFor(terminal_cols, 2 * terminal_rows, Scaling::kSmooth).picture;
  // Whole cells: the height rounded to an even number of pixels.
  area.cols = r.w;
  // An odd height rounds up, 45 pixels to 23 rows, and even a flat picture keeps one row.
  area.rows = std::max(1, (r.h + 1) / 2);
  if (area.rows > terminal_rows) area.rows = terminal_rows;
  area.col = (terminal_cols - area.cols) / 2;
  area.row = (terminal_rows - area.rows) / 2;
  return area;
}

// Appends to weights and returns one Tap per output pixel, pointing at its share of them. From 200
// to 48, pixel 0 covers [0, 200) in units of 1/48: source pixels 0 to 3 weigh 48/200 of kOne each
// and pixel 4 the remaining 8/200.
std::vector<AreaSampler::Tap> AreaSampler::Taps(int from, int to, std::vector<uint16_t>& weights) {
  // Output pixel i covers source [i * from / to, (i + 1) * from / to); in
  // units of 1 / to of a source pixel that is [i * from, (i + 1) * from).
  std::vector<Tap> taps(to);
  for (int i = 0; i < to; ++i) {
    const long long begin = static_cast<long long>(i) * from, end = begin + from;
    Tap& t = taps[i];
    t.first = static_cast<int>(begin / to);
    // The end is exclusive, hence the - 1: from 320 to 80, pixel 0 ends at 320 and its last source
    // pixel is 319 / 80 = 3, not 4.
    const int last = static_cast<int>((end - 1) / to);
    t.count = last - t.first + 1;
    t.weights_at = static_cast<int>(weights.size());
    // The weights of one output pixel add up to exactly kOne, so an area of one colour keeps that
    // colour.
    int given = 0;
    for (int s = t.first; s <= last; ++s) {
      const long long lo = std::max(begin, static_cast<long long>(s) * to);
      const long long hi = std::min(end, static_cast<long long>(s + 1) * to);
      int w = static_cast<int>((hi - lo) * kOne / from);
      if (s == last) w = kOne - given;  // the rounding goes to the last
      given += w;
      weights.push_back(static_cast<uint16_t>(w));
    }
  }
  return taps;
}

// The height is made even so that each cell gets both halves. Members are initialised in the order
// of their declaration: the sizes and the weight vectors must be declared before the taps, whose
// initialisers use them.
AreaSampler::AreaSampler(int width, int height, Sampling sampling)
    : width_(std::max(1, width)),
      height_(std::max(2, height & ~1)),
      sampling_(sampling),
      x_taps_(Taps(pc::kScreenWidth, width_, x_weights_)),
      y_taps_(Taps(pc::kScreenHeight, height_, y_weights_)),
      rows_(static_cast<std::size_t>(3) * width_ * pc::kScreenHeight) {}

void AreaSampler::Sample(const pc::Picture& picture, std::vector<Cell>& cells) {
  uint32_t palette[pc::kDacEntries][3];
  for (int i = 0; i < pc::kDacEntries; ++i)
    for (int c = 0; c < 3; ++c) palette[i][c] = pc::DacTo8Bit(picture.dac[3 * i + c]);
  cells.resize(static_cast<std::size_t>(width_) * (height_ / 2));
  if (sampling_ == Sampling::kNearest) {
    for (int y = 0; y < height_; ++y) {
      // Takes the source row under the output pixel's centre: with height_ 50, row 0 reads 1 * 200
      // / 100 = 2.
      const int sy = (2 * y + 1) * pc::kScreenHeight / (2 * height_);
      Cell* row = &cells[static_cast<std::size_t>(y / 2) * width_];
      for (int x = 0; x < width_; ++x) {
        const int sx = (2 * x + 1) * pc::kScreenWidth / (2 * width_);
        const uint32_t* p = palette[picture.pixels[sy * pc::kScreenWidth + sx]];
        (y % 2 == 0 ? row[x].top : row[x].bottom) = p[0] << 16 | p[1] << 8 | p[2];
      }
    }
    return;
  }
  // These sums stay scaled by kOne; the only division comes after the second pass, so rounding
  // happens once.
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* src = picture.pixels + y * pc::kScreenWidth;
    uint32_t* out = &rows_[static_cast<std::size_t>(3) * width_ * y];
    for (const Tap& t : x_taps_) {
      uint32_t r = 0, g = 0, b = 0;
      for (int k = 0; k < t.count; ++k) {
        const uint32_t* p = palette[src[t.first + k]];
        const uint32_t w = x_weights_[t.weights_at + k];
        r += p[0] * w;
        g += p[1] * w;
        b += p[2] * w;
      }
      *out++ = r;
      *out++ = g;
      *out++ = b;
    }
  }
  // Half the divisor, added beforehand, makes the division round to nearest instead of down.
  constexpr uint64_t kHalf = static_cast<uint64_t>(kOne) * kOne / 2;
  for (int y = 0; y < height_; ++y) {
    const Tap& t = y_taps_[y];
    Cell* row = &cells[static_cast<std::size_t>(y / 2) * width_];
    for (int x = 0; x < width_; ++x) {
      uint64_t sum[3] = {kHalf, kHalf, kHalf};
      for (int k = 0; k < t.count; ++k) {
        const uint32_t* p = &rows_[static_cast<std::size_t>(3) * (width_ * (t.first + k) + x)];
        const uint64_t w = y_weights_[t.weights_at + k];
        for (int c = 0; c < 3; ++c) sum[c] += p[c] * w;
      }
      uint32_t channel[3];
      for (int c = 0; c < 3; ++c) {
        channel[c] = static_cast<uint32_t>(sum[c] / (kOne * kOne));
        // Rounds to a multiple of 16, capped to fit a byte: 100 becomes 96, and 250 becomes 256,
        // then 255.
        if (sampling_ == Sampling::kQuantised) channel[c] = std::min<uint32_t>(255, (channel[c] + 8) & ~15u);
      }
      const uint32_t rgb = channel[0] << 16 | channel[1] << 8 | channel[2];
      (y % 2 == 0 ? row[x].top : row[x].bottom) = rgb;
    }
  }
}

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// A tie goes to the lower level: 115 is 20 away from both 95 and 135 and gives 95.
int NearestCubeLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  return best;
}

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0}) {
    const int x = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    d += x * x;
  }
  return d;
}

}  // namespace

uint32_t Xterm256Rgb(uint8_t index) {
  if (index >= 232) {
    const uint32_t v = 8 + 10 * (index - 232);
    return v << 16 | v << 8 | v;
  }
  if (index >= 16) {
    const int i = index - 16;
    // Undoes 16 + 36 * red + 6 * green + blue: index 196 leaves 180, levels 5, 0, 0, which is pure
    // red.
    return static_cast<uint32_t>(kCubeLevels[i / 36]) << 16 |
           static_cast<uint32_t>(kCubeLevels[i / 6 % 6]) << 8 | kCubeLevels[i % 6];
  }
  // The 16 system colours differ from terminal to terminal: never chosen.
  return 0;
}

uint8_t NearestXterm256(uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  const uint8_t cube =
      static_cast<uint8_t>(16 + 36 * NearestCubeLevel(r) + 6 * NearestCubeLevel(g) + NearestCubeLevel(b));
  // The + 5 rounds to the nearest grey step: a mean of 100 gives 97 / 10 = 9, the grey 98. The
  // clamp holds very dark and very bright means to the ramp's ends, 8 and 238.
  const int grey_level = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
  const uint8_t grey = static_cast<uint8_t>(232 + grey_level);
  // On a tie the cube wins. For 0x646464 the cube offers 95 (distance 75) and the ramp 98
  // (distance 12), so grey 241 is returned.
  return Distance(rgb, Xterm256Rgb(grey)) < Distance(rgb, Xterm256Rgb(cube)) ? grey : cube;
}

}  // namespace picture

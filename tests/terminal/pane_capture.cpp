/*
 * Walks the captured text once, keeping a cell position and a current foreground and background.
 * SGR escapes change only those two colours, which carry on across line ends until another escape
 * changes them. Each glyph decides which of the two goes to its cell's upper and lower pixel. The
 * PNG step then packs the finished grid into RGB bytes, so it needs a decoded pane first.
 */
#include "pane_capture.h"

#include "hosts/picture/half_blocks.h"
#include "hosts/png/png_file.h"

namespace terminal_testing {
namespace {

// The SGR parameters that set a colour: 38/48;2;R;G;B, 38/48;5;N, 3x/4x,
// 39/49 and 0.
void ApplySgr(std::string_view params, uint32_t& fg, uint32_t& bg) {
  std::vector<int> p;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      p.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  // No separator follows the last parameter, so it is stored here. Empty text gives a single 0,
  // which makes a bare ESC[m a reset.
  p.push_back(any ? value : 0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      fg = bg = kDefaultColour;
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      uint32_t& target = v == 38 ? fg : bg;
      if (p[i + 1] == 2 && i + 4 < p.size()) {
        target = static_cast<uint32_t>(p[i + 2]) << 16 | static_cast<uint32_t>(p[i + 3]) << 8 |
                 static_cast<uint32_t>(p[i + 4]);
        // Steps over the operands, or a zero channel, as in 38;2;0;0;49, would be taken for a
        // reset and the 49 for a default background.
        i += 4;
      } else if (p[i + 1] == 5 && i + 2 < p.size()) {
        target = picture::Xterm256Rgb(static_cast<uint8_t>(p[i + 2]));
        i += 2;
      }
    } else if (v == 39) {
      fg = kDefaultColour;
    } else if (v == 49) {
      bg = kDefaultColour;
    }
  }
}

}  // namespace

PanePixels DecodeCapture(std::string_view capture, int cols, int rows) {
  PanePixels pane;
  pane.cols = cols;
  pane.rows = rows;
  pane.pixels.assign(static_cast<std::size_t>(cols) * rows * 2, kDefaultColour);
  pane.glyphs.assign(static_cast<std::size_t>(cols) * rows, " ");
  uint32_t fg = kDefaultColour, bg = kDefaultColour;
  int row = 0, col = 0;
  std::size_t i = 0;
  while (i < capture.size() && row < rows) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') ApplySgr(capture.substr(i + 2, end - i - 2), fg, bg);
      // An escape cut off by the end of the text puts i past the size, which ends the loop.
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    std::size_t len = 1;
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    const std::string_view glyph = capture.substr(i, len);
    i += len;
    // The glyph's bytes are already consumed, so an overlong line is dropped glyph by glyph until
    // its newline.
    if (col >= cols) continue;
    uint32_t top = bg, bottom = bg;
    if (glyph == "\u2580") {
      top = fg;
    } else if (glyph == "\u2584") {
      bottom = fg;
    } else if (glyph == "\u2588") {
      top = bottom = fg;
    }
    // With 162 columns, row 3, column 5 fills pixels 977 and 1139.
    pane.pixels[static_cast<std::size_t>(2 * row) * cols + col] = top;
    pane.pixels[static_cast<std::size_t>(2 * row + 1) * cols + col] = bottom;
    pane.glyphs[static_cast<std::size_t>(row) * cols + col] = std::string(glyph);
    ++col;
  }
  return pane;
}

bool WritePanePng(const PanePixels& pane, const std::string& path) {
  std::vector<uint8_t> rgb;
  rgb.reserve(pane.pixels.size() * 3);
  for (uint32_t p : pane.pixels) {
    if (p == kDefaultColour) p = 0;
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  return png::WriteFile(path, png::EncodeRgb(rgb.data(), pane.cols, 2 * pane.rows));
}

}  // namespace terminal_testing

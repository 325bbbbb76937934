// make_texts scroll SOURCE OUT | make_texts lines SOURCE OUT
//
// scroll: the curve scroller's text, one long line. Lines of a paragraph are
// joined with one space, paragraphs (blank lines between) with five, and the
// text ends with five spaces so that its end and its start, which follow each
// other on screen, stand apart. The whole of it must enter the strip before
// the scene fades: one glyph at the start and one every ninth frame of its
// 10000 frames, 1112 in all; a longer text would be cut off on screen.
// lines: the closing text, each line centred in 31 columns (the 32nd glyph of
// a line on screen is its line feed) and ended with a single line feed.
//
// In both, lines starting with '#' are comments ('#' is not in the font), and
// every other character must be one the font draws.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "assets/glyph_table.h"
#include "scenes/curve_scroller.h"

namespace {

constexpr std::size_t kLineColumns = 31;
constexpr std::size_t kScrollMin = 500;
constexpr std::size_t kScrollMax = 1 + scenes::kFramesToShow / scenes::kFramesPerGlyph;
constexpr std::size_t kLinesMin = 60, kLinesMax = 120;
const std::string kParagraphGap(5, ' ');

bool ReadSource(const char* path, std::vector<std::string>& lines) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    lines.push_back(line);
  }
  return true;
}

bool Drawable(const std::string& text, const char* path) {
  for (unsigned char c : text) {
    if (c != ' ' && assets::GlyphForCharacter(c) == assets::kSpaceGlyph) {
      std::fprintf(stderr, "make_texts: %s: the font has no glyph for '%c' (%d)\n", path, c, c);
      return false;
    }
  }
  return true;
}

bool MakeScroll(const std::vector<std::string>& lines, const char* path, std::string& out) {
  bool in_paragraph = false, gap = false;
  for (const std::string& line : lines) {
    if (line.empty()) {
      gap = in_paragraph;
      in_paragraph = false;
      continue;
    }
    if (gap)
      out += kParagraphGap;
    else if (in_paragraph)
      out += ' ';
    out += line;
    in_paragraph = true;
    gap = false;
  }
  out += kParagraphGap;
  if (!Drawable(out, path)) return false;
  if (out.size() < kScrollMin || out.size() > kScrollMax) {
    std::fprintf(stderr, "make_texts: %s gives %zu bytes, want %zu to %zu\n", path, out.size(), kScrollMin,
                 kScrollMax);
    return false;
  }
  return true;
}

bool MakeLines(const std::vector<std::string>& lines, const char* path, std::string& out) {
  // Blank lines count too, those at the end included: they carry the last
  // words up the screen before the scene ends with the last line drawn.
  const std::size_t count = lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = lines[i];
    const auto first = line.find_first_not_of(' ');
    line = first == std::string::npos ? std::string() : line.substr(first);
    if (line.size() > kLineColumns) {
      std::fprintf(stderr, "make_texts: %s line %zu has %zu characters, at most %zu fit\n", path, i + 1,
                   line.size(), kLineColumns);
      return false;
    }
    if (!Drawable(line, path)) return false;
    if (!line.empty()) out += std::string((kLineColumns - line.size()) / 2, ' ') + line;
    out += '\n';
  }
  if (count < kLinesMin || count > kLinesMax) {
    std::fprintf(stderr, "make_texts: %s gives %zu lines, want %zu to %zu\n", path, count, kLinesMin,
                 kLinesMax);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[1] : "";
  if (mode != "scroll" && mode != "lines") {
    std::fprintf(stderr, "usage: make_texts scroll|lines SOURCE OUT\n");
    return 1;
  }
  std::vector<std::string> lines;
  if (!ReadSource(argv[2], lines)) {
    std::fprintf(stderr, "make_texts: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string out;
  if (!(mode == "scroll" ? MakeScroll(lines, argv[2], out) : MakeLines(lines, argv[2], out))) return 1;
  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::fprintf(stderr, "make_texts: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

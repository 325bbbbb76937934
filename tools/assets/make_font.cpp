// make_font SOURCE OUT: turns the drawn font (font.txt, '#' and '.') into the
// show's "fnt.dat", written as '0' and '1' characters, eight a line, with a
// blank line between glyphs.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "assets/font.h"

namespace {

bool IsPixelRow(const std::string& line) {
  if (line.size() != 8) return false;
  for (char c : line)
    if (c != '#' && c != '.') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_font SOURCE OUT\n");
    return 1;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "make_font: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> rows;
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsPixelRow(line)) {
      rows.push_back(line);
      continue;
    }
    // A label "N: ..." must stand before glyph N, so that an edit cannot
    // shift the glyphs against the character table unnoticed.
    int label = 0;
    if (std::sscanf(line.c_str(), "%d:", &label) == 1 && line.find(':') != std::string::npos &&
        (rows.size() % 8 != 0 || label != static_cast<int>(rows.size() / 8) + 1)) {
      std::fprintf(stderr, "make_font: %s line %d: label %d stands before glyph %zu\n", argv[1], line_number,
                   label, rows.size() / 8 + 1);
      return 1;
    }
  }
  if (rows.size() != static_cast<std::size_t>(assets::kGlyphCount) * 8) {
    std::fprintf(stderr, "make_font: %s holds %zu pixel rows, the font needs %d\n", argv[1], rows.size(),
                 assets::kGlyphCount * 8);
    return 1;
  }
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && i % 8 == 0) out += '\n';
    for (char c : rows[i]) out += c == '#' ? '1' : '0';
    out += '\n';
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  if (!file.flush()) {
    std::fprintf(stderr, "make_font: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

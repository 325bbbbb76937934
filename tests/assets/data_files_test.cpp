// The show's own data files: what the scenes need of them, and that common
// image tools read the picture as the show does.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "assets/font.h"
#include "assets/packed_data.h"
#include "assets/pcx_format.h"
#include "pc_session.h"
#include "pcx_fixtures.h"
#include "scenes/curve_scroller.h"
#include "screen/pages.h"

namespace {

using namespace assets_test;

const std::string kData = DRAMOR_SOURCE_DIR "/data/";

bool Drawable(uint8_t c) { return c == ' ' || assets::GlyphIndex(c) != assets::kSpaceGlyph; }

TEST(ShowData, FontHoldsExactlyFiftySixGlyphsOfPixelCharacters) {
  const std::vector<uint8_t> font = ReadBytes(kData + "fnt.dat");
  const long pixels = std::count(font.begin(), font.end(), '0') + std::count(font.begin(), font.end(), '1');
  EXPECT_EQ(pixels, assets::kGlyphCount * assets::kGlyphBytes);
  EXPECT_EQ(std::count(font.begin(), font.end(), 26), 0);
}

// The glyphs of fnt.dat, 64 pixels each, lit or not.
std::vector<std::vector<bool>> ShowGlyphs() {
  std::vector<std::vector<bool>> glyphs(assets::kGlyphCount + 1);
  int n = 0;
  for (uint8_t c : ReadBytes(kData + "fnt.dat")) {
    if ((c != '0' && c != '1') || n >= assets::kGlyphCount * 64) continue;
    glyphs[1 + n / 64].push_back(c == '1');
    ++n;
  }
  return glyphs;
}

// Labels the 4-connected regions of pixels that are `lit` (or unlit): 0 for
// the other kind, 1, 2, ... for the regions.
std::vector<int> Regions(const std::vector<bool>& glyph, bool lit) {
  std::vector<int> label(64, 0);
  int next = 0;
  for (int start = 0; start < 64; ++start) {
    if (glyph[start] != lit || label[start]) continue;
    std::vector<int> stack{start};
    label[start] = ++next;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int x = p % 8, y = p / 8;
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy, q = ny * 8 + nx;
        if (nx < 0 || nx > 7 || ny < 0 || ny > 7 || glyph[q] != lit || label[q]) continue;
        label[q] = next;
        stack.push_back(q);
      }
    }
  }
  return label;
}

// The ring of the title's \x8F (glyph 37): an unlit hole enclosed by lit
// pixels that stand apart from the letter below them, side by side and top
// to bottom; a ring that sits flat on the apex reads as a taller A.
TEST(ShowData, TheRingOfTheAWithRingIsAClosedLoopApartFromTheLetter) {
  const auto glyphs = ShowGlyphs();
  const std::vector<bool>& ring_a = glyphs[assets::GlyphIndex(0x8F)];
  ASSERT_EQ(ring_a.size(), 64u);
  const std::vector<int> lit = Regions(ring_a, true), unlit = Regions(ring_a, false);
  // Unlit regions that reach the glyph's edge are outside; any other is a hole.
  std::set<int> outside;
  for (int p = 0; p < 64; ++p)
    if (unlit[p] && (p % 8 == 0 || p % 8 == 7 || p / 8 == 0 || p / 8 == 7)) outside.insert(unlit[p]);
  // The lit regions each hole borders on; a ring is the one region around a hole.
  std::map<int, std::set<int>> borders;
  for (int p = 0; p < 64; ++p) {
    if (!unlit[p] || outside.count(unlit[p])) continue;
    const int x = p % 8, y = p / 8;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && nx < 8 && ny >= 0 && ny < 8 && lit[ny * 8 + nx])
        borders[unlit[p]].insert(lit[ny * 8 + nx]);
    }
  }
  int ring = 0;
  for (const auto& [hole, around] : borders)
    if (around.size() == 1) ring = *around.begin();
  ASSERT_NE(ring, 0) << "no hole is held by a ring of its own";
  int lowest_ring_row = 0, ring_pixels = 0, body_pixels = 0;
  for (int p = 0; p < 64; ++p) {
    if (lit[p] == ring) lowest_ring_row = std::max(lowest_ring_row, p / 8), ++ring_pixels;
    if (lit[p] && lit[p] != ring) ++body_pixels;
  }
  EXPECT_LE(lowest_ring_row, 2) << "the ring stands above the letter, apart from it";
  EXPECT_GE(body_pixels, 2 * ring_pixels) << "below the ring stands the letter";
  EXPECT_NE(ring_a, glyphs[assets::GlyphIndex('A')]);
}

// Every glyph differs from every other in at least two pixels (the comma and
// the full stop are the closest pair), so no character can pass for another.
TEST(ShowData, NoTwoGlyphsOfTheFontLookAlike) {
  const auto glyphs = ShowGlyphs();
  for (int a = 1; a < assets::kSpaceGlyph; ++a) {
    ASSERT_EQ(glyphs[a].size(), 64u) << "glyph " << a;
    for (int b = a + 1; b < assets::kSpaceGlyph; ++b) {
      int differ = 0;
      for (int p = 0; p < 64; ++p) differ += glyphs[a][p] != glyphs[b][p];
      EXPECT_GE(differ, 2) << "glyphs " << a << " and " << b;
    }
  }
}

// The scene shows one glyph at its start and one every ninth frame of the
// 10000 before its fade; the whole text, its closing words included, must
// have entered by then, with a few glyphs to spare.
TEST(ShowData, CurveScrollerTextIsOneLineOfDrawableCharactersThatFitsItsScene) {
  const std::vector<uint8_t> text = ReadBytes(kData + "i01.das");
  const std::size_t seen = 1 + scenes::kFramesToShow / scenes::kFramesPerGlyph;
  EXPECT_GE(text.size(), 500u);
  EXPECT_LE(text.size() + 5, seen);
  for (std::size_t i = 0; i < text.size(); ++i)
    ASSERT_TRUE(Drawable(text[i])) << "byte " << i << ": " << int(text[i]);
  const std::string words(text.begin(), text.end());
  EXPECT_NE(words.find("DRAMOR"), std::string::npos);
  // It ends with the words that announce its start coming round again.
  const std::size_t again = words.find("START AGAIN");
  ASSERT_NE(again, std::string::npos);
  EXPECT_GT(again, text.size() - 100);
}

TEST(ShowData, ClosingTextLinesFitTheScreenAndAreCentred) {
  const std::vector<uint8_t> bytes = ReadBytes(kData + "g01.das");
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_GE(lines.size(), 60u);
  EXPECT_LE(lines.size(), 120u);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 31u) << line;
    for (char c : line) ASSERT_TRUE(Drawable(static_cast<uint8_t>(c))) << line;
    if (line.empty()) continue;
    EXPECT_NE(line.back(), ' ') << line;
    const std::size_t lead = line.find_first_not_of(' ');
    EXPECT_EQ(lead, (31 - (line.size() - lead)) / 2) << line;
  }
}

TEST(ShowData, PictureIsAStandardPcxThatDecodesToExactlyOnePage) {
  const std::vector<uint8_t> file = ReadBytes(kData + "pic.dat");
  ASSERT_GT(file.size(), 128u + 769u);
  assets::PcxHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_TRUE(assets::IsShowPicture(header));
  EXPECT_EQ(file[file.size() - 769], assets::kPcxPaletteMarker);

  // Decoding the pixel data alone fills the page exactly: the data end where
  // the palette marker begins.
  const std::size_t data_size = file.size() - 128 - 769;
  std::vector<uint8_t> page(screen::kPageBytes);
  EXPECT_EQ(assets::DecodePcxPixels(file.data() + 128, data_size, page.data()), screen::kPageBytes);

  // At least 128 distinct colours on screen, as the colour registers show them.
  const uint8_t* palette = file.data() + file.size() - 768;
  std::set<std::tuple<int, int, int>> colours, dac_colours;
  for (uint8_t i : page) {
    colours.insert({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
    dac_colours.insert({palette[3 * i] >> 2, palette[3 * i + 1] >> 2, palette[3 * i + 2] >> 2});
  }
  EXPECT_GE(colours.size(), 128u);
  EXPECT_GE(dac_colours.size(), 128u);
}

// ---- Another tool's PCX files -----------------------------------------------------

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// What ImageMagick shows for a picture: 64000 RGB triples.
std::vector<uint8_t> ConvertToRgb(const std::string& picture, const std::string& rgb) {
  const std::string command = "convert '" + picture + "' -depth 8 'rgb:" + rgb + "'";
  if (std::system(command.c_str()) != 0) return {};
  return ReadBytes(rgb);
}

// The picture as the show decodes it from a plain file, as RGB triples of
// the 6-bit colour registers.
std::vector<uint8_t> ShowDecodesToDac(std::vector<uint8_t>& page) {
  Pages pages;
  static std::vector<uint8_t> dac;
  const auto result = RunOnPc([] {
    assets::OpenPackedData();
    assets::PackedData.PackedCount = 1;
    assets::SetPackedName(1, "pic.dat");
    assets::LoadPcxImage(1, screen::EffectPage, true);
    dac = ReadDac();
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  page = pages.effect;
  std::vector<uint8_t> rgb;
  for (uint8_t i : page)
    for (int c = 0; c < 3; ++c) rgb.push_back(dac[3 * i + c]);
  return rgb;
}

TEST(OtherTools, AnImageMagickPcxDecodesToThePixelsAndPaletteItShows) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  ScratchFolder dir("imagemagick_pcx");
  // 240 colours in stripes, blocks and long runs, values of 192 and more included.
  std::string ppm = "P6 320 200 255\n";
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int i = y < 60 ? (x / 3 + y) % 240 : y < 120 ? (x / 64) * 7 : (x * x / 97 + y / 5) % 240;
      ppm += static_cast<char>(i);
      ppm += static_cast<char>(255 - i);
      ppm += static_cast<char>((i * 5) % 256);
    }
  WriteText("source.ppm", ppm);
  ASSERT_EQ(std::system("convert source.ppm -type Palette PCX:pic.dat"), 0);
  const std::vector<uint8_t> shown = ConvertToRgb("pic.dat", "shown.rgb");
  ASSERT_EQ(shown.size(), 192000u);
  // The file really is an 8-bit, one-plane picture, as the show reads it.
  const std::vector<uint8_t> file = ReadBytes("pic.dat");
  assets::PcxHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  ASSERT_TRUE(assets::IsShowPicture(header));

  std::vector<uint8_t> page;
  const std::vector<uint8_t> decoded = ShowDecodesToDac(page);
  ASSERT_EQ(decoded.size(), shown.size());
  for (std::size_t p = 0; p < 64000; ++p)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(decoded[3 * p + c], shown[3 * p + c] >> 2) << "pixel " << p << " channel " << c;
}

TEST(OtherTools, ImageMagickShowsTheShowsPictureAsTheShowDoes) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  ScratchFolder dir("imagemagick_show_picture");
  const std::vector<uint8_t> file = ReadBytes(kData + "pic.dat");
  WriteBytes("pic.dat", file);
  const std::vector<uint8_t> shown = ConvertToRgb("pic.dat", "shown.rgb");
  ASSERT_EQ(shown.size(), 192000u);
  std::vector<uint8_t> page;
  ShowDecodesToDac(page);
  // The 8-bit palette itself, as ImageMagick must show it.
  const uint8_t* palette = file.data() + file.size() - 768;
  for (std::size_t p = 0; p < 64000; ++p)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(shown[3 * p + c], palette[3 * page[p] + c]) << "pixel " << p << " channel " << c;
}

}  // namespace

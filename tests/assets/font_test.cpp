/*
 * Checks how font text becomes glyph pixels and how those reach the compose page. Character codes
 * map to glyph numbers counted from 1, LoadFont turns '0' and '1' characters into bytes of the
 * font page, and DrawGlyph copies an 8 by 8 block from there. The tests share global page
 * pointers, a font file name and a random seed, so a Pages object must exist before a page is
 * touched, and the seed must be set before a load whose shades are compared.
 */
#include "assets/font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc_session.h"
#include "screen/pages.h"
#include "program/random.h"

namespace {

using assets_test::Pages;
using assets_test::RunOnPc;
using assets_test::ScratchFolder;
using assets_test::WriteText;

struct GlyphCase {
  int code;
  int glyph;
};

TEST(GlyphIndex, MapsTheTableAndEverythingElseToSpace) {
  // Digits 48 to 57 give glyphs 1 to 10; letters start at 11 and both cases share a glyph, so 65
  // and 97 both give 11. Codes just outside those runs, such as 58, 64, 91 and 123, must give 56,
  // which exposes an off-by-one range.
  const GlyphCase cases[] = {{48, 1},   {57, 10},  {65, 11},  {97, 11},    {90, 36},  {122, 36}, {77, 23},
                             {109, 23}, {143, 37}, {134, 37}, {142, 38},   {132, 38}, {153, 39}, {148, 39},
                             {33, 40},  {34, 41},  {37, 42},  {38, 43},    {47, 44},  {40, 45},  {41, 46},
                             {61, 47},  {63, 48},  {44, 49},  {46, 50},    {95, 51},  {39, 52},  {45, 53},
                             {43, 54},  {42, 55},  {32, 56},  {35, 56},    {10, 56},  {13, 56},  {0, 56},
                             {26, 56},  {58, 56},  {64, 56},  {91, 56},    {96, 56},  {123, 56}, {255, 56},
                             {144, 56}, {129, 56}, {154, 56}, {47 + 0, 44}};
  for (const GlyphCase& c : cases)
    EXPECT_EQ(assets::GlyphIndex(static_cast<uint8_t>(c.code)), c.glyph) << "code " << c.code;
}

TEST(GlyphIndex, EveryCodeGivesAGlyphOfTheFont) {
  for (int code = 0; code < 256; ++code) {
    const int g = assets::GlyphIndex(static_cast<uint8_t>(code));
    EXPECT_GE(g, 1);
    EXPECT_LE(g, assets::kGlyphCount);
  }
}

// The colours that LoadFont must give lit pixels, drawn from the same seed.
std::vector<uint8_t> ExpectedShades(uint32_t seed, int lit) {
  // Drawing moves the shared generator, so its state is put back and the caller sees no change.
  // Random(5) yields 0 to 4, hence shades 201 to 205.
  const uint32_t saved = show::RandSeed;
  show::RandSeed = seed;
  std::vector<uint8_t> shades;
  for (int i = 0; i < lit; ++i) shades.push_back(static_cast<uint8_t>(201 + show::Random(5)));
  show::RandSeed = saved;
  return shades;
}

// Loads `text` as the font file with the generator at `seed`; returns the run's exit code.
int LoadFontText(const std::string& text, uint32_t seed) {
  // The name is relative, so the caller needs a ScratchFolder for the file and a Pages object for
  // the target. The seed is set right before the run, so equal text and seed give equal shades.
  WriteText("font.txt", text);
  assets::FontFileName = "font.txt";
  show::RandSeed = seed;
  return RunOnPc([] { assets::LoadFont(); }).exit_code;
}

TEST(LoadFont, OneDrawPerLitPixelInFileOrderAndOtherBytesTakeNoPosition) {
  ScratchFolder dir("font_draws");
  Pages pages;
  std::memset(screen::FontPage, 0x77, screen::kPageBytes);
  // The text leaves the pixels 1 0 1 1 0 0 1 once spaces, x, a, #, CR and LF are skipped: seven
  // offsets, four of them lit.
  ASSERT_EQ(LoadFontText("1 0x1\r\n1a0#0 1", 99), 0);
  const std::vector<uint8_t> shades = ExpectedShades(99, 4);
  const uint8_t want[] = {shades[0], 0, shades[1], shades[2], 0, 0, shades[3]};
  for (std::size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(screen::FontPage[i], want[i]) << "offset " << i;
  // Nothing past the seven pixel characters is touched.
  EXPECT_EQ(screen::FontPage[7], 0x77);
  // Exactly four draws: the generator stands where four draws leave it.
  show::RandSeed = 99;
  for (int i = 0; i < 4; ++i) show::Random(5);
  const uint32_t after_four = show::RandSeed;
  ASSERT_EQ(LoadFontText("1 0x1\r\n1a0#0 1", 99), 0);
  EXPECT_EQ(show::RandSeed, after_four);
}

TEST(LoadFont, LineEndsAfterEveryEightPixelsLoadAsNone) {
  ScratchFolder dir("font_lines");
  std::string flat;
  // This lights every third pixel: 1, 0, 0, 1 and so on. Two extra positions are no multiple of
  // three, so a CR LF that counted as pixels would shift the pattern and show.
  for (int i = 0; i < assets::kGlyphCount * assets::kGlyphBytes; ++i) flat += (i * 7 % 3 == 0) ? '1' : '0';
  std::string lined;
  for (std::size_t i = 0; i < flat.size(); i += 8) lined += flat.substr(i, 8) + "\r\n";
  Pages pages;
  ASSERT_EQ(LoadFontText(flat, 5), 0);
  // A copy, because the second load writes into the same vector.
  const std::vector<uint8_t> from_flat = pages.font;
  std::fill(pages.font.begin(), pages.font.end(), 0);
  ASSERT_EQ(LoadFontText(lined, 5), 0);
  EXPECT_EQ(pages.font, from_flat);
}

TEST(LoadFont, TheShowsFontFillsExactlyFiftySixGlyphsInFiveShades) {
  Pages pages;
  std::memset(screen::FontPage, 0x55, screen::kPageBytes);
  assets::FontFileName = DRAMOR_SOURCE_DIR "/data/fnt.dat";
  ASSERT_EQ(RunOnPc([] { assets::LoadFont(); }).exit_code, 0);
  const int font_bytes = assets::kGlyphCount * assets::kGlyphBytes;
  int lit = 0;
  for (int i = 0; i < font_bytes; ++i) {
    const uint8_t v = screen::FontPage[i];
    EXPECT_TRUE(v == 0 || (v >= 201 && v <= 205)) << "offset " << i;
    lit += v != 0;
  }
  EXPECT_GT(lit, 600);
  for (int i = font_bytes; i < screen::kPageBytes; ++i)
    ASSERT_EQ(screen::FontPage[i], 0x55) << "offset " << i;
  // The space glyph draws nothing.
  for (int i = (assets::kSpaceGlyph - 1) * assets::kGlyphBytes; i < font_bytes; ++i)
    EXPECT_EQ(screen::FontPage[i], 0);
}

TEST(LoadFont, AShortFileLeavesTheRestAsItWasAndByte26EndsTheFile) {
  ScratchFolder dir("font_short");
  Pages pages;
  // The literal is split because a hex escape takes in all hex digits that follow it. If byte 26
  // did not end the file, the last four characters would light offsets 4 to 7.
  ASSERT_EQ(LoadFontText("0110\x1a"
                         "1111",
                         1),
            0);
  EXPECT_EQ(screen::FontPage[0], 0);
  EXPECT_NE(screen::FontPage[1], 0);
  EXPECT_NE(screen::FontPage[2], 0);
  for (int i = 3; i < screen::kPageBytes; ++i) ASSERT_EQ(screen::FontPage[i], 0) << "offset " << i;
}

TEST(LoadFont, MoreThanAPageOfPixelsStopsAtThePagesEnd) {
  ScratchFolder dir("font_oversized");
  Pages pages;
  ASSERT_EQ(LoadFontText(std::string(screen::kPageBytes + 500, '1'), 7), 0);
  for (int i = 0; i < screen::kPageBytes; ++i) {
    ASSERT_GE(screen::FontPage[i], 201) << "offset " << i;
    ASSERT_LE(screen::FontPage[i], 205) << "offset " << i;
  }
  // The excess is not read: no draws for it.
  show::RandSeed = 7;
  // One draw for each of the 64000 pixels that fit; reading the 500 extra ones would move the seed
  // further.
  for (int i = 0; i < screen::kPageBytes; ++i) show::Random(5);
  const uint32_t after_page = show::RandSeed;
  ASSERT_EQ(LoadFontText(std::string(screen::kPageBytes + 500, '1'), 7), 0);
  EXPECT_EQ(show::RandSeed, after_page);
}

TEST(LoadFont, AMissingFileStopsWithRuntimeError2) {
  ScratchFolder dir("font_missing");
  Pages pages;
  // Set directly, since LoadFontText would create the file it names.
  assets::FontFileName = "fnt.dat";
  const auto result = RunOnPc([] { assets::LoadFont(); });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "Runtime error 2 at LoadFont (fnt.dat)\n");
}

// DrawGlyph of a glyph whose 64 pixels are all lit, onto an empty page.
struct DrawCase {
  const char* what;
  int16_t glyph, x, y;
  int written;      // pixels written
  int first, last;  // lowest and highest offset written (-1: none)
};

TEST(DrawGlyph, WritesOnlyInsideThePage) {
  // Offsets are y * 320 + x in 16 bits, and results of 64000 or more are dropped. At y = 200, row
  // 5 starts at 205 * 320 = 65600, which wraps to 64, and row 7 ends at 711; rows 0 to 4 stay
  // between 64000 and 65535, leaving 24 pixels. At x = -4 the first row loses four pixels: 64 - 4
  // = 60.
  const DrawCase cases[] = {
      {"top-left corner", 1, 0, 0, 64, 0, 2247},
      {"last place inside the page", 1, 312, 192, 64, 61752, 63999},
      {"x beyond 312 runs on into the next row", 1, 316, 0, 64, 316, 2563},
      {"bottom rows below the page are cut", 1, 0, 196, 32, 62720, 63687},
      {"top row above the page is cut", 1, 0, -1, 56, 0, 1927},
      {"negative x: the left columns come from the row above", 1, -4, 0, 60, 0, 2243},
      {"one row below the page wraps the last rows to its top", 1, 0, 200, 24, 64, 711},
      {"the space glyph draws nothing", assets::kSpaceGlyph, 100, 100, 0, -1, -1},
      {"glyph 0 lies outside the font page and draws nothing", 0, 100, 100, 0, -1, -1},
      {"the last lit glyph at the bottom-right corner", 55, 312, 192, 64, 61752, 63999},
  };
  for (const DrawCase& c : cases) {
    // New pages for each case, because the count below takes any nonzero compose byte as written.
    Pages pages;
    // Glyphs 1 to 55 fully lit; the space glyph and the rest of the page empty.
    std::fill(pages.font.begin(), pages.font.begin() + (assets::kSpaceGlyph - 1) * assets::kGlyphBytes, 203);
    assets::DrawGlyph(c.glyph, c.x, c.y);
    int written = 0, first = -1, last = -1;
    for (int i = 0; i < screen::kPageBytes; ++i) {
      if (pages.compose[i] == 0) continue;
      ++written;
      if (first < 0) first = i;
      last = i;
    }
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
  }
}

TEST(DrawGlyph, TopLeftGlyphTouchesOnlyItsEightRowsOfEight) {
  Pages pages;
  std::fill(pages.font.begin(), pages.font.begin() + 64, 201);
  assets::DrawGlyph(1, 0, 0);
  for (int i = 0; i < screen::kPageBytes; ++i) {
    const bool inside = i / 320 < 8 && i % 320 < 8;
    ASSERT_EQ(pages.compose[i], inside ? 201 : 0) << "offset " << i;
  }
}

TEST(DrawGlyph, UnlitPixelsLeaveThePageBeneath) {
  Pages pages;
  std::fill(pages.compose.begin(), pages.compose.end(), 9);
  // Glyph 2: a checkerboard of shades 202 and gaps.
  for (int i = 0; i < 64; ++i) pages.font[64 + i] = ((i / 8 + i % 8) % 2) ? 202 : 0;
  assets::DrawGlyph(2, 40, 30);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(pages.compose[(30 + r) * 320 + 40 + c], ((r + c) % 2) ? 202 : 9) << r << "," << c;
  // Half of the 64 pixels are lit, so 32 bytes change; counting over the whole page also catches
  // writes outside the glyph's square.
  EXPECT_EQ(std::count(pages.compose.begin(), pages.compose.end(), 9), screen::kPageBytes - 32);
}

}  // namespace

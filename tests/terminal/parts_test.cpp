// The terminal host's parts that need no terminal: what it writes for a
// picture's cells, how it reads keys, and the picture's cells themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hosts/picture/half_blocks.h"
#include "hosts/terminal/cell_writer.h"
#include "hosts/terminal/key_reader.h"
#include "pc/host.h"

namespace {

using picture::Cell;
using picture::CellArea;
using termhost::CellWriter;
using termhost::Colours;

// A terminal that understands what CellWriter writes (cursor moves, colour
// escapes, three block glyphs and the space), and counts what it was sent.
struct Screen {
  int cols, rows;
  std::vector<Cell> cells;
  int row = 0, col = 0;
  uint32_t fg = 0, bg = 0;
  int moves = 0, colour_escapes = 0;
  Screen(int c, int r) : cols(c), rows(r), cells(static_cast<std::size_t>(c) * r, {0xABCDEF, 0xABCDEF}) {}

  void Put(uint32_t top, uint32_t bottom) {
    ASSERT_LT(col, cols);
    cells[static_cast<std::size_t>(row) * cols + col] = {top, bottom};
    ++col;
  }
  void Feed(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        ASSERT_EQ(s[i + 1], '[');
        std::size_t end = i + 2;
        while (!(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
        const std::string p = s.substr(i + 2, end - i - 2);
        std::vector<int> n;
        for (std::size_t at = 0; at <= p.size();) {
          const std::size_t semi = std::min(p.find(';', at), p.size());
          n.push_back(semi > at ? std::stoi(p.substr(at, semi - at)) : 0);
          at = semi + 1;
        }
        switch (s[end]) {
          case 'H':
            row = n[0] - 1;
            col = n[1] - 1;
            ++moves;
            break;
          case 'C':
            col += p.empty() ? 1 : n[0];
            ++moves;
            break;
          case 'm':
            ++colour_escapes;
            for (std::size_t k = 0; k < n.size();) {
              uint32_t& target = n[k] == 38 ? fg : bg;
              if (n[k + 1] == 2) {
                target = static_cast<uint32_t>(n[k + 2] << 16 | n[k + 3] << 8 | n[k + 4]);
                k += 5;
              } else {
                target = static_cast<uint32_t>(n[k + 2]);
                k += 3;
              }
            }
            break;
          default: FAIL() << "unexpected escape " << s.substr(i, end - i + 1);
        }
        i = end + 1;
      } else if (s.compare(i, 3, "\u2580") == 0) {
        Put(fg, bg), i += 3;
      } else if (s.compare(i, 3, "\u2584") == 0) {
        Put(bg, fg), i += 3;
      } else if (s.compare(i, 3, "\u2588") == 0) {
        Put(fg, fg), i += 3;
      } else {
        ASSERT_EQ(s[i], ' ');
        Put(bg, bg), ++i;
      }
    }
  }
  std::vector<Cell> Area(const CellArea& a) const {
    std::vector<Cell> out;
    for (int r = 0; r < a.rows; ++r)
      for (int c = 0; c < a.cols; ++c)
        out.push_back(cells[static_cast<std::size_t>(a.row + r) * cols + a.col + c]);
    return out;
  }
};

std::vector<Cell> Pattern(int count, uint32_t seed) {
  std::vector<Cell> cells(count);
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245 + 12345;
    // Few colours, so that neighbours often share one.
    cells[i] = {(seed >> 8) % 3 * 0x404040u, (seed >> 16) % 3 * 0x404040u};
  }
  return cells;
}

// A writer and the terminal it writes to.
struct Terminal {
  Screen screen;
  CellWriter writer;
  std::string out;
  Terminal(int cols, int rows, Colours colours = Colours::kDirect) : screen(cols, rows), writer(colours) {}
  // Draws cells, counting afresh what the screen is sent; returns what was written.
  const std::string& Draw(const CellArea& area, const std::vector<Cell>& cells) {
    out.clear();
    screen.moves = screen.colour_escapes = 0;
    writer.Draw(area, cells, screen.cols, out);
    screen.Feed(out);
    return out;
  }
};

TEST(CellWriter, TheTerminalShowsTheCellsAndAnUnchangedFrameCostsNothing) {
  const CellArea area{3, 2, 10, 4};
  Terminal t(16, 8);
  const std::vector<Cell> first = Pattern(40, 1);
  t.Draw(area, first);
  EXPECT_EQ(t.screen.Area(area), first);
  // One move a row: each row's cells follow on from each other.
  EXPECT_EQ(t.screen.moves, area.rows);
  EXPECT_EQ(t.Draw(area, first), "");
  // A frame after it sends its changed cells only.
  std::vector<Cell> second = first;
  second[13] = {0x102030, 0x405060};
  second[27] = {0x708090, 0x708090};
  t.Draw(area, second);
  EXPECT_EQ(t.screen.Area(area), second);
  EXPECT_EQ(t.screen.moves, 2);
  EXPECT_LE(t.screen.colour_escapes, 2);
}

TEST(CellWriter, AColourEscapeOnlyWhereTheColoursChange) {
  const CellArea area{0, 0, 8, 1};
  Terminal t(8, 1);
  // Four cells of one pair, then the same pair upside down, then a one-colour cell of one of them.
  std::vector<Cell> cells(8, {0x111111, 0x222222});
  for (int i = 4; i < 7; ++i) cells[i] = {0x222222, 0x111111};
  cells[7] = {0x222222, 0x222222};
  const std::string out = t.Draw(area, cells);
  EXPECT_EQ(t.screen.Area(area), cells);
  EXPECT_EQ(t.screen.colour_escapes, 1) << out;
}

TEST(CellWriter, TheLastColumnLeavesTheCursorUnknown) {
  // After the last column the cursor waits to wrap: the next row needs a move.
  const CellArea area{0, 0, 4, 2};
  Terminal t(4, 2);
  const std::vector<Cell> cells = Pattern(8, 7);
  t.Draw(area, cells);
  EXPECT_EQ(t.screen.Area(area), cells);
  EXPECT_EQ(t.screen.moves, 2);
}

TEST(CellWriter, TwoHundredFiftySixColoursAreThePalettesNearest) {
  const CellArea area{0, 0, 2, 1};
  Terminal t(2, 1, Colours::k256);
  const std::string out = t.Draw(area, {{0xFF0000, 0x000000}, {0x808080, 0x0000FF}});
  const std::vector<Cell> want{{196, 16}, {244, 21}};
  EXPECT_EQ(t.screen.Area(area), want) << out;
  EXPECT_EQ(picture::Xterm256Rgb(196), 0xFF0000u);
  EXPECT_EQ(picture::Xterm256Rgb(232), 0x080808u);
  EXPECT_EQ(picture::NearestXterm256(0x767676), 243);
}

TEST(CellArea, FourToThreeInHalfBlocksCentred) {
  // Pixels are cols x 2 rows, about square: 4:3 of them.
  EXPECT_EQ(picture::CellAreaFor(162, 52), (CellArea{11, 0, 139, 52}));
  EXPECT_EQ(picture::CellAreaFor(80, 24), (CellArea{8, 0, 64, 24}));
  EXPECT_EQ(picture::CellAreaFor(80, 100), (CellArea{0, 35, 80, 30}));
  EXPECT_EQ(picture::CellAreaFor(0, 10), CellArea{});
}

TEST(AreaSampler, EachPixelIsTheMeanOfTheAreaItCovers) {
  pc::Picture p{};
  p.mode = pc::kGraphicsMode;
  // Columns alternate between two colours; rows too, in the other channel.
  p.dac[3 * 1] = 63;
  p.dac[3 * 2 + 2] = 63;
  p.dac[3 * 3] = 63;
  p.dac[3 * 3 + 2] = 63;
  for (int y = 0; y < pc::kScreenHeight; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x) p.pixels[y * pc::kScreenWidth + x] = (x & 1) | (y & 1) << 1;
  picture::AreaSampler half(160, 100);
  std::vector<Cell> cells;
  half.Sample(p, cells);
  ASSERT_EQ(cells.size(), 160u * 50);
  // Each pixel covers 2 x 2: red and blue at half each.
  for (const Cell& c : cells) {
    ASSERT_EQ(c.top, 0x800080u);
    ASSERT_EQ(c.bottom, 0x800080u);
  }
  // A whole screen of one colour stays that colour at any size.
  std::memset(p.pixels, 3, sizeof p.pixels);
  picture::AreaSampler odd(139, 104);
  odd.Sample(p, cells);
  for (const Cell& c : cells) ASSERT_EQ(c, (Cell{0xFF00FF, 0xFF00FF}));
}

struct KeysCase {
  const char* name;
  std::vector<std::string> reads;  // one string a read
  std::vector<termhost::KeyEvent> want;
};

using termhost::KeyEvent;
const uint8_t kEscMake = pc::ScanCodeFor(27);

class KeyReaderTest : public testing::TestWithParam<KeysCase> {};

TEST_P(KeyReaderTest, ReadsAsAPcKeyboard) {
  termhost::KeyReader reader;
  std::vector<KeyEvent> got;
  for (const std::string& r : GetParam().reads) reader.Feed(r, got);
  ASSERT_EQ(got.size(), GetParam().want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].kind, GetParam().want[i].kind) << i;
    EXPECT_EQ(got[i].make, GetParam().want[i].make) << i;
    EXPECT_EQ(got[i].character, GetParam().want[i].character) << i;
    EXPECT_EQ(got[i].with_release, GetParam().want[i].with_release) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, KeyReaderTest,
    testing::Values(KeysCase{"lone_esc", {"\x1b"}, {{KeyEvent::kPress, kEscMake, 27, false}}},
                    KeysCase{"letters_and_enter",
                             {"aA\r"},
                             {{KeyEvent::kPress, pc::ScanCodeFor('a'), 'a', false},
                              {KeyEvent::kPress, pc::ScanCodeFor('A'), 'A', false},
                              {KeyEvent::kPress, pc::ScanCodeFor('\r'), '\r', false}}},
                    KeysCase{"ctrl_c_and_ctrl_backslash", {"\x03\x1c"}, {{KeyEvent::kEnd}, {KeyEvent::kEnd}}},
                    KeysCase{"arrow_split_over_reads", {"\x1b[", "A"}, {{KeyEvent::kPress, 0x48, 0, false}}},
                    KeysCase{"kitty_esc_press_repeat_release",
                             {"\x1b[27u\x1b[27;1:2u\x1b[27;1:3u"},
                             {{KeyEvent::kPress, kEscMake, 27, true},
                              {KeyEvent::kPress, kEscMake, 27, true},
                              {KeyEvent::kRelease, kEscMake, 27, true}}},
                    KeysCase{"kitty_shifted_letter",
                             {"\x1b[97;2u"},
                             {{KeyEvent::kPress, pc::ScanCodeFor('a'), 'A', true}}},
                    KeysCase{"kitty_ctrl_c", {"\x1b[99;5u\x1b[99;5:3u"}, {{KeyEvent::kEnd}}},
                    KeysCase{"kitty_answer_and_attributes",
                             {"\x1b[?0u\x1b[?62;22c"},
                             {{KeyEvent::kKittyAnswer}, {KeyEvent::kAttributes}}}),
    [](const testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

}  // namespace

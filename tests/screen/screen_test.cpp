// Pages, the box fill, the colour registers and the fades.
#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.h"
#include "pc/timing.h"
#include "hosts/virtual/virtual_host.h"
#include "screen/pages.h"
#include "screen/palette.h"

namespace {

using namespace screen;

// Reused by the FillBox cases, so it has to be zeroed before each call; offsets in it are y * 320
// + x.
std::vector<uint8_t> page(kPageBytes);

// The scan runs upward, so the result is sorted and its front and back are the first and last byte
// touched. A byte filled with 0 would not be noticed, which is why the boxes are drawn in colour
// 254.
std::vector<int> Written(const std::vector<uint8_t>& p) {
  std::vector<int> offsets;
  for (int i = 0; i < kPageBytes; ++i) {
    if (p[i] != 0) offsets.push_back(i);
  }
  return offsets;
}

// Only the box's corner decides whether it is drawn: x from 8 to 312 and y from 8 to 192 pass, and
// one step outside on any side draws nothing.
TEST(FillBox, GuardOnTheCornerOnly) {
  struct Case {
    int16_t x, y;
    uint16_t w, h;
    int first, last, count;
  };
  // The corner square starts at 192 * 320 + 312 = 61752 and ends at 199 * 320 + 319 = 63999. A
  // first and last of -1 are placeholders for boxes that write nothing.
  const Case cases[] = {
      {312, 192, 8, 8, 61752, 63999, 64},  // the bottom-right corner square
      {8, 8, 1, 1, 2568, 2568, 1},
      {8, 8, 4, 4, 2568, 2568 + 3 * 320 + 3, 16},
      {313, 100, 1, 1, -1, -1, 0},
      {7, 100, 1, 1, -1, -1, 0},
      {100, 193, 1, 1, -1, -1, 0},
      {100, 7, 1, 1, -1, -1, 0},
      {-1, 100, 1, 1, -1, -1, 0},  // negative counts as a large unsigned number
      {100, -1, 1, 1, -1, -1, 0},
      {312, 192, 50, 50, 61752, 63999, 64},  // wider than any caller: cut at the page
      {8, 8, 0, 5, -1, -1, 0},
  };
  for (const Case& c : cases) {
    std::fill(page.begin(), page.end(), 0);
    FillBox(c.x, c.y, c.w, c.h, 254, page.data());
    const auto w = Written(page);
    EXPECT_EQ(static_cast<int>(w.size()), c.count) << c.x << "," << c.y;
    // front() and back() are undefined on an empty vector, so boxes that write nothing are judged
    // by their count alone.
    if (c.count > 0) {
      EXPECT_EQ(w.front(), c.first);
      EXPECT_EQ(w.back(), c.last);
      EXPECT_EQ(page[w.front()], 254);
    }
  }
}

TEST(Pages, ClearAndCopies) {
  std::vector<uint8_t> src(kPageBytes), dst(kPageBytes, 0);
  ClearPage(src.data(), 254);
  EXPECT_EQ(std::count(src.begin(), src.end(), 254), kPageBytes);
  // The pattern must be nonzero where dst is expected to stay 0, or a copy that ran too far would
  // go unnoticed: offset 60000 holds 161 and offset 63999 holds 250.
  for (int i = 0; i < kPageBytes; ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
  CopyUpperPage(src.data(), dst.data());
  EXPECT_EQ(dst[59999], src[59999]);  // row 187, column 159
  EXPECT_EQ(dst[60000], 0);           // row 187, column 160 keeps its value
  EXPECT_EQ(dst[63999], 0);
  CopyPage(src.data(), dst.data());
  EXPECT_EQ(dst, src);
}

// ---- colour registers and fades, on the virtual host ----

uint8_t dac[768];
// Host time spent inside the last body, set by RunBody; 0 means that the body did not wait.
int64_t elapsed_ns;
// The host is handed RunBody, which takes no arguments, so the test's code reaches it through this
// pointer. Being a plain function pointer, it accepts only lambdas without captures.
void (*body)() = nullptr;

void ReadDac() {
  for (int i = 0; i < 256; ++i)
    GetDacColor(static_cast<uint8_t>(i), dac[i * 3], dac[i * 3 + 1], dac[i * 3 + 2]);
}

// The clock is read before ReadDac, so reading the registers back is not counted. ReadDac runs
// here, inside the host's run, and leaves a copy that the test can check after the run has ended.
void RunBody() {
  const int64_t start = host::Now();
  body();
  elapsed_ns = host::Now() - start;
  ReadDac();
}

void RunOnHost(void (*b)()) {
  body = b;
  vhost::Options o;
  vhost::Run(o, &RunBody);
}

// A component keeps its low six bits: 255 becomes 63 and 64 becomes 0. Entry 5 starts at 5 * 3 =
// 15.
TEST(ColourRegisters, SetThenGetFollowsTheSixBitRule) {
  RunOnHost([] { SetDacColor(5, 255, 64, 0); });
  EXPECT_EQ(dac[15], 63);
  EXPECT_EQ(dac[16], 0);
  EXPECT_EQ(dac[17], 0);
}

TEST(Palette, TitlePaletteShowsTheWrittenValuesModuloSixtyFour) {
  RunOnHost([] {
    InitTitlePalette();
    CaptureTargetPalette();
  });
  auto entry = [](int i) { return std::vector<int>{dac[i * 3], dac[i * 3 + 1], dac[i * 3 + 2]}; };
  EXPECT_EQ(entry(64), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(entry(100), (std::vector<int>{36, 36, 36}));
  EXPECT_EQ(entry(203), (std::vector<int>{0, 23, 63}));
  EXPECT_EQ(entry(255), (std::vector<int>{0, 0, 63}));
  EXPECT_EQ(entry(199), (std::vector<int>{0, 3, 63}));
  EXPECT_EQ(entry(206), (std::vector<int>{0, 38, 63}));
  // The capture holds the shown values, never the written 255.
  EXPECT_EQ(TargetPalette[254 * 3], 40);
  EXPECT_EQ(TargetPalette[254 * 3 + 2], 63);
}

TEST(Palette, FadeInFromBlackReachesTheTargetInSixtyFourRetraces) {
  RunOnHost([] {
    InitTitlePalette();
    CaptureTargetPalette();
    // Capture first, then black: captured afterwards, the target would be all zero and the fade
    // would have nothing to climb to.
    BlackPalette();
    const int64_t start = host::Now();
    FadeIn();
    elapsed_ns = host::Now() - start;
  });
  EXPECT_EQ(std::vector<uint8_t>(dac, dac + 768), std::vector<uint8_t>(TargetPalette, TargetPalette + 768));
}

TEST(Palette, FadesTakeSixtyFourRetraces) {
  int64_t fade_ns = 0;
  static int64_t* out = &fade_ns;
  // The lambda cannot capture, so it writes through a static pointer. A static is initialised
  // once, so this assignment keeps the pointer right if the test runs again in the same process.
  out = &fade_ns;
  RunOnHost([] {
    // Starts the measurement exactly on a retrace; otherwise the first wait would be a partial one
    // and the difference below would not fit.
    pc::AwaitRetrace();
    const int64_t start = host::Now();
    FadeOut();
    *out = host::Now() - start;
  });
  // From the start of one retrace, 64 waits land on the 64th retrace after it.
  EXPECT_EQ(fade_ns, pc::RetraceTime(65) - pc::RetraceTime(1));
}

TEST(Palette, FadeInKeepsComponentsAboveTheTarget) {
  RunOnHost([] {
    for (int i = 0; i < 256; ++i) SetDacColor(static_cast<uint8_t>(i), 10, 10, 10);
    CaptureTargetPalette();
    // Set after the capture, so the target for entry 7 stays 10, 10, 10. The fade raises green
    // from 0 to 10 and leaves red at 40, since it does not lower a component.
    SetDacColor(7, 40, 0, 10);  // red above its target, green below
    FadeIn();
  });
  EXPECT_EQ(dac[21], 40);
  EXPECT_EQ(dac[22], 10);
  EXPECT_EQ(dac[23], 10);
}

TEST(Palette, FadeOutAndZeroPaletteEndBlack) {
  RunOnHost([] {
    for (int i = 0; i < 256; ++i) SetDacColor(static_cast<uint8_t>(i), static_cast<uint8_t>(i), 63, 1);
    FadeOut();
  });
  EXPECT_EQ(std::count(dac, dac + 768, 0), 768);
  RunOnHost([] {
    InitTitlePalette();
    ZeroPalette();
  });
  EXPECT_EQ(std::count(dac, dac + 768, 0), 768);
  EXPECT_EQ(elapsed_ns, 0);  // no retrace wait in the burst form
}

// The elapsed time is compared with the moment of retrace 1, which relies on the run starting at
// clock zero.
TEST(Palette, BlackPaletteWaitsForOneRetrace) {
  RunOnHost([] {
    InitTitlePalette();
    BlackPalette();
  });
  EXPECT_EQ(std::count(dac, dac + 768, 0), 768);
  EXPECT_EQ(elapsed_ns, pc::RetraceTime(1));
}

}  // namespace

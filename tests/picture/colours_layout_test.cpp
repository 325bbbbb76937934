// The picture's way to the screen without a window: the colours a monitor
// shows and where the 4:3 picture goes in a window or a video frame.
#include <gtest/gtest.h>

#include <vector>

#include "pc/host.h"
#include "hosts/picture/colours.h"
#include "hosts/picture/layout.h"

namespace {

using picture::Layout;
using picture::LayoutFor;
using picture::Rect;

TEST(PictureColours, DacLevelsWidenToEightBits) {
  struct Case {
    uint8_t level, shown;
  };
  // (v * 255 + 31) / 63: both ends exact, the middle rounded to nearest.
  const Case cases[] = {{0, 0}, {1, 4}, {2, 8}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
  for (const Case& c : cases) {
    pc::Picture snapshot{};
    snapshot.dac[3 * 7] = c.level;           // red of entry 7
    snapshot.dac[3 * 7 + 1] = 63 - c.level;  // green
    snapshot.dac[3 * 7 + 2] = c.level;       // blue
    snapshot.pixels[1234] = 7;
    std::vector<uint32_t> out(pc::kScreenBytes);
    picture::PictureToArgb(snapshot, out.data());
    const uint32_t other = pc::DacTo8Bit(63 - c.level);
    EXPECT_EQ(out[1234], 0xFF000000u | uint32_t{c.shown} << 16 | other << 8 | c.shown) << int(c.level);
    EXPECT_EQ(out[0], 0xFF000000u) << "entry 0 is black";
  }
}

TEST(PictureColours, EveryPixelGoesThroughItsOwnEntry) {
  pc::Picture snapshot{};
  for (int i = 0; i < 256; ++i) {
    snapshot.dac[3 * i] = static_cast<uint8_t>(i & 63);
    snapshot.dac[3 * i + 1] = static_cast<uint8_t>((i >> 2) & 63);
    snapshot.dac[3 * i + 2] = static_cast<uint8_t>(63 - (i & 63));
  }
  for (std::size_t p = 0; p < pc::kScreenBytes; ++p) snapshot.pixels[p] = static_cast<uint8_t>(p * 7);
  std::vector<uint32_t> out(pc::kScreenBytes);
  picture::PictureToArgb(snapshot, out.data());
  for (std::size_t p :
       {std::size_t{0}, std::size_t{319}, std::size_t{320}, std::size_t{31999}, pc::kScreenBytes - 1}) {
    const int e = snapshot.pixels[p];
    const uint32_t want = 0xFF000000u | uint32_t{pc::DacTo8Bit(snapshot.dac[3 * e])} << 16 |
                          uint32_t{pc::DacTo8Bit(snapshot.dac[3 * e + 1])} << 8 |
                          pc::DacTo8Bit(snapshot.dac[3 * e + 2]);
    EXPECT_EQ(out[p], want) << "pixel " << p;
  }
}

TEST(WindowLayout, KeepsFourToThreeCentredWithWholePixelScales) {
  struct Case {
    int w, h;
    Layout want;
  };
  const Case cases[] = {
      {960, 720, {{0, 0, 960, 720}, 3, 3}},  // the opening size: 960 x 600 stretched to 720
      {320, 240, {{0, 0, 320, 240}, 1, 1}},
      {640, 480, {{0, 0, 640, 480}, 2, 2}},
      {1920, 1080, {{240, 0, 1440, 1080}, 4, 5}},  // bars left and right
      {800, 1000, {{0, 200, 800, 600}, 2, 3}},     // bars above and below
      {1000, 500, {{166, 0, 667, 500}, 2, 2}},     // 666.67 rounds to 667
      {1920, 1440, {{0, 0, 1920, 1440}, 6, 7}},    // 960 x 720 at two drawable pixels a point
      {100, 50, {{16, 0, 67, 50}, 1, 1}},          // smaller than the picture: scale stays 1
      {0, 0, {{0, 0, 0, 0}, 1, 1}},                // minimised: nothing to draw
  };
  for (const Case& c : cases) {
    const Layout got = LayoutFor(c.w, c.h);
    EXPECT_EQ(got.picture, c.want.picture) << c.w << "x" << c.h << ": " << got.picture.x << ","
                                           << got.picture.y << " " << got.picture.w << "x" << got.picture.h;
    EXPECT_EQ(got.scale_x, c.want.scale_x) << c.w << "x" << c.h;
    EXPECT_EQ(got.scale_y, c.want.scale_y) << c.w << "x" << c.h;
  }
}

TEST(WindowLayout, OpensAtThreeTimesOrTheLargestMultipleThatFits) {
  struct Case {
    int w, h, scale;
  };
  const Case cases[] = {{3840, 2160, 3}, {1920, 1080, 3}, {1024, 768, 3}, {960, 720, 3}, {959, 720, 2},
                        {800, 600, 2},   {640, 480, 2},   {639, 480, 1},  {320, 240, 1}, {200, 100, 1}};
  for (const Case& c : cases) EXPECT_EQ(picture::InitialWindowScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

// A size asked for (DRAMOR_WINDOW) is kept within the usable screen, side by
// side; none asked for is the usual whole multiple.
TEST(WindowLayout, AnAskedSizeIsCutToTheScreen) {
  struct Case {
    int asked_w, asked_h, usable_w, usable_h, w, h;
  };
  const Case cases[] = {
      {800, 500, 1280, 1024, 800, 500},     {16384, 16384, 1280, 1024, 1280, 1024},
      {2000, 600, 1280, 1024, 1280, 600},   {640, 4000, 1280, 1024, 640, 1024},
      {1280, 1024, 1280, 1024, 1280, 1024}, {0, 0, 1280, 1024, 960, 720},
      {0, 0, 800, 600, 640, 480},
  };
  for (const Case& c : cases) {
    const picture::Size got = picture::FirstWindowSize(c.asked_w, c.asked_h, c.usable_w, c.usable_h);
    EXPECT_EQ(got.width, c.w) << c.asked_w << "x" << c.asked_h << " on " << c.usable_w << "x" << c.usable_h;
    EXPECT_EQ(got.height, c.h) << c.asked_w << "x" << c.asked_h << " on " << c.usable_w << "x" << c.usable_h;
  }
}

}  // namespace

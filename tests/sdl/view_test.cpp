// The snapshot-to-window path without a window: colours, layout, the hand-
// over between the threads and the keyboard map.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/host.h"

#include "platform/sdl/keymap.h"
#include "platform/sdl/layout.h"
#include "platform/sdl/picture_pixels.h"
#include "platform/sdl/snapshot_mailbox.h"

namespace {

using sdlhost::Layout;
using sdlhost::LayoutFor;
using sdlhost::Rect;

// Level 1 gives (255 + 31) / 63 = 4 and level 32 gives 8191 / 63 = 130, both cut to whole numbers.
// Green gets the opposite level, so it cannot be confused with red or blue.
TEST(PictureColours, DacLevelsWidenToEightBits) {
  struct Case {
    uint8_t level, shown;
  };
  // (v * 255 + 31) / 63: both ends exact, the middle rounded to nearest.
  const Case cases[] = {{0, 0}, {1, 4}, {2, 8}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
  for (const Case& c : cases) {
    // Zeroed, so pixels other than 1234 use entry 0, which must come out black yet opaque: the top
    // byte is 0xFF.
    pc::Picture picture{};
    picture.dac[3 * 7] = c.level;           // red of entry 7
    picture.dac[3 * 7 + 1] = 63 - c.level;  // green
    picture.dac[3 * 7 + 2] = c.level;       // blue
    picture.pixels[1234] = 7;
    std::vector<uint32_t> out(pc::kScreenBytes);
    sdlhost::PictureToArgb(picture, out.data());
    const uint32_t other = pc::DacTo8Bit(63 - c.level);
    EXPECT_EQ(out[1234], 0xFF000000u | uint32_t{c.shown} << 16 | other << 8 | c.shown) << int(c.level);
    EXPECT_EQ(out[0], 0xFF000000u) << "entry 0 is black";
  }
}

TEST(PictureColours, EveryPixelGoesThroughItsOwnEntry) {
  pc::Picture picture{};
  // Red and blue of an entry add up to 63, an odd number, so they always differ and swapped
  // channels would show.
  for (int i = 0; i < 256; ++i) {
    picture.dac[3 * i] = static_cast<uint8_t>(i & 63);
    picture.dac[3 * i + 1] = static_cast<uint8_t>((i >> 2) & 63);
    picture.dac[3 * i + 2] = static_cast<uint8_t>(63 - (i & 63));
  }
  // 7 is odd, so the indices run through all 256 values before they repeat.
  for (std::size_t p = 0; p < pc::kScreenBytes; ++p) picture.pixels[p] = static_cast<uint8_t>(p * 7);
  std::vector<uint32_t> out(pc::kScreenBytes);
  sdlhost::PictureToArgb(picture, out.data());
  // Samples the places where a row or buffer end could go wrong: both sides of the first row
  // break, the end of row 99 and the last pixel.
  for (std::size_t p :
       {std::size_t{0}, std::size_t{319}, std::size_t{320}, std::size_t{31999}, pc::kScreenBytes - 1}) {
    const int e = picture.pixels[p];
    const uint32_t want = 0xFF000000u | uint32_t{pc::DacTo8Bit(picture.dac[3 * e])} << 16 |
                          uint32_t{pc::DacTo8Bit(picture.dac[3 * e + 1])} << 8 |
                          pc::DacTo8Bit(picture.dac[3 * e + 2]);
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

// The scale is the largest n up to 3 for which 320n x 240n fits. A width of 959 misses 960 by one
// and drops to 2; 200 x 100 fits no multiple and still gets 1.
TEST(WindowLayout, OpensAtThreeTimesOrTheLargestMultipleThatFits) {
  struct Case {
    int w, h, scale;
  };
  const Case cases[] = {{3840, 2160, 3}, {1920, 1080, 3}, {1024, 768, 3}, {960, 720, 3}, {959, 720, 2},
                        {800, 600, 2},   {640, 480, 2},   {639, 480, 1},  {320, 240, 1}, {200, 100, 1}};
  for (const Case& c : cases) EXPECT_EQ(sdlhost::InitialWindowScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

// The writer fills Back() and calls Publish(); the reader calls TakeNewest() and, if that returns
// true, finds the new picture in Front(). Snapshots 1 and 2 are replaced before anyone takes them,
// so only 3 arrives. A take with nothing new returns false and leaves Front() as it was.
TEST(SnapshotMailbox, HandsOverOnlyTheNewest) {
  auto box = std::make_unique<sdlhost::SnapshotMailbox>();
  EXPECT_FALSE(box->TakeNewest());
  for (uint8_t n : {1, 2, 3}) {
    box->Back().pixels[0] = n;
    box->Publish();
  }
  ASSERT_TRUE(box->TakeNewest());
  EXPECT_EQ(box->Front().pixels[0], 3);
  EXPECT_FALSE(box->TakeNewest()) << "nothing newer came";
  EXPECT_EQ(box->Front().pixels[0], 3);
  box->Back().pixels[0] = 4;
  box->Publish();
  ASSERT_TRUE(box->TakeNewest());
  EXPECT_EQ(box->Front().pixels[0], 4);
}

// The reader never sees a snapshot that the writer is still filling.
TEST(SnapshotMailbox, NeverShowsAHalfWrittenPicture) {
  auto box = std::make_unique<sdlhost::SnapshotMailbox>();
  // More than 255, so a snapshot's number needs two bytes: the low one fills the picture and the
  // high one goes into pixel 0. Number 3000 is stored as 11 and 184, since 11 * 256 + 184 = 3000.
  constexpr int kSnapshots = 3000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int n = 1; n <= kSnapshots; ++n) {
      // Asked for anew each round, because after Publish() the buffer to fill may be a different
      // one.
      pc::Picture& p = box->Back();
      // The fill comes before the high byte is stored, as it would otherwise overwrite pixel 0.
      std::memset(p.pixels, n & 0xFF, sizeof p.pixels);
      std::memset(p.dac, n & 0xFF, sizeof p.dac);
      p.pixels[0] = static_cast<uint8_t>(n >> 8);  // the snapshot's number, high byte
      box->Publish();
    }
    // Set after the last Publish(), so a reader that sees it knows that no further snapshot will
    // come.
    done = true;
  });
  int taken = 0, last = 0;
  bool torn = false, backwards = false;
  for (;;) {
    // Read before TakeNewest(), not after. If it were read after a failed take, the writer could
    // publish its last snapshot and set the flag in between, and the loop would end without that
    // snapshot.
    const bool finished = done;
    if (!box->TakeNewest()) {
      if (finished) break;
      continue;
    }
    const pc::Picture& p = box->Front();
    // Pixel 1 gives the low byte, because pixel 0 holds the high byte. The sampling below starts
    // at 1 for the same reason.
    const uint8_t v = p.pixels[1];
    // Compares a sample 997 pixels apart, then the last colour component and the last pixel; a mix
    // of two snapshots shows up as differing bytes.
    for (std::size_t i = 1; i < sizeof p.pixels; i += 997) torn |= p.pixels[i] != v;
    torn |= p.dac[767] != v || p.pixels[sizeof p.pixels - 1] != v;
    const int n = p.pixels[0] << 8 | v;
    // Numbers may skip, since unread snapshots are replaced, but they must rise. An equal number
    // means that the same snapshot was taken twice.
    backwards |= n <= last;
    last = n;
    ++taken;
  }
  writer.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(backwards) << "a snapshot was handed over twice";
  // How many are taken depends on thread timing, so only the first and last facts are certain: at
  // least one arrived, and the final one was not lost.
  EXPECT_GT(taken, 0);
  EXPECT_EQ(last, kSnapshots) << "the newest snapshot reaches the reader";
}

TEST(Keymap, PhysicalKeysGiveSetOneCodesAndBiosCharacters) {
  struct Case {
    // A scan of 0 stands for a key that a PC keyboard lacks; a character of 0 means that the key
    // types nothing.
    SDL_Scancode key;
    uint16_t mods;
    uint8_t scan, character;
  };
  // For letters Shift and Caps Lock cancel each other, so A with both gives 'a'. Ctrl+C gives 3, C
  // being the third letter. Keypad 7 types its digit only with Num Lock on, while keypad minus
  // types '-' without it.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0, 0x01, 27},
      {SDL_SCANCODE_RETURN, 0, 0x1C, 13},
      {SDL_SCANCODE_SPACE, 0, 0x39, 32},
      {SDL_SCANCODE_BACKSPACE, 0, 0x0E, 8},
      {SDL_SCANCODE_TAB, 0, 0x0F, 9},
      {SDL_SCANCODE_A, 0, 0x1E, 'a'},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E, 'A'},
      {SDL_SCANCODE_A, KMOD_CAPS, 0x1E, 'A'},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E, 'a'},
      {SDL_SCANCODE_Z, 0, 0x2C, 'z'},
      {SDL_SCANCODE_Q, 0, 0x10, 'q'},
      {SDL_SCANCODE_1, 0, 0x02, '1'},
      {SDL_SCANCODE_1, KMOD_SHIFT, 0x02, '!'},
      {SDL_SCANCODE_1, KMOD_CAPS, 0x02, '1'},  // Caps Lock shifts letters only
      {SDL_SCANCODE_0, 0, 0x0B, '0'},
      {SDL_SCANCODE_MINUS, 0, 0x0C, '-'},
      {SDL_SCANCODE_EQUALS, KMOD_SHIFT, 0x0D, '+'},
      {SDL_SCANCODE_SEMICOLON, KMOD_SHIFT, 0x27, ':'},
      {SDL_SCANCODE_APOSTROPHE, 0, 0x28, '\''},
      {SDL_SCANCODE_COMMA, 0, 0x33, ','},
      {SDL_SCANCODE_PERIOD, 0, 0x34, '.'},
      {SDL_SCANCODE_SLASH, KMOD_SHIFT, 0x35, '?'},
      {SDL_SCANCODE_GRAVE, 0, 0x29, '`'},
      {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E, 3},  // Ctrl+C in the window is a key, not a signal
      {SDL_SCANCODE_X, KMOD_LALT, 0x2D, 0},   // Alt: scan code only
      {SDL_SCANCODE_LSHIFT, 0, 0x2A, 0},
      {SDL_SCANCODE_LALT, 0, 0x38, 0},
      {SDL_SCANCODE_F1, 0, 0x3B, 0},
      {SDL_SCANCODE_F12, 0, 0x58, 0},
      {SDL_SCANCODE_KP_ENTER, 0, 0x1C, 13},
      {SDL_SCANCODE_KP_7, KMOD_NUM, 0x47, '7'},
      {SDL_SCANCODE_KP_7, 0, 0x47, 0},
      {SDL_SCANCODE_KP_MINUS, 0, 0x4A, '-'},
      {SDL_SCANCODE_UP, 0, 0x48, 0},  // grey key: no keypad digit
      {SDL_SCANCODE_UP, KMOD_NUM, 0x48, 0},
      {SDL_SCANCODE_AUDIOPLAY, 0, 0, 0},  // no such key on a PC keyboard
  };
  // The scan code is looked up without the modifiers, since it names the physical key; they affect
  // only the character.
  for (const Case& c : cases) {
    EXPECT_EQ(sdlhost::ScanCodeOf(c.key), c.scan) << "key " << int(c.key);
    EXPECT_EQ(sdlhost::CharacterOf(c.key, c.mods), c.character) << "key " << int(c.key) << " mods " << c.mods;
  }
}

// F11 works alone, while either Enter key needs Alt, left or right. Enter by itself or with Ctrl
// must stay a key for the show.
TEST(Keymap, AltEnterAndF11AreTheWindowsOwn) {
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_F11, 0));
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_RETURN, KMOD_LALT));
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_RETURN, 0));
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_RETURN, KMOD_CTRL));
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_F10, 0));
}

}  // namespace

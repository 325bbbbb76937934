// The parts of the browser host that need no browser: the key table and
// where each key goes, the pausable clock, and the picture the canvas is
// sent (only what changed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/host.h"
#include "hosts/web/canvas_picture.h"
#include "hosts/web/keymap.h"
#include "hosts/web/page_clock.h"

namespace webtest {
namespace {

// Every key of the main block that types a character, by its place's name:
// the make code must be the one of the key that types that character.
TEST(WebKeys, MainBlockKeysTypeTheirCharacters) {
  struct Case {
    const char* code;
    char character;
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (const char c : letters) {
    const std::string code = std::string("Key") + static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(webhost::KeyOf(code).make, pc::ScanCodeFor(c)) << code;
    EXPECT_FALSE(webhost::KeyOf(code).extended) << code;
  }
  for (char d = '0'; d <= '9'; ++d) {
    const std::string code = std::string("Digit") + d;
    EXPECT_EQ(webhost::KeyOf(code).make, pc::ScanCodeFor(d)) << code;
  }
  for (const Case& c : {Case{"Minus", '-'},
                        {"Equal", '='},
                        {"BracketLeft", '['},
                        {"BracketRight", ']'},
                        {"Semicolon", ';'},
                        {"Quote", '\''},
                        {"Backquote", '`'},
                        {"Backslash", '\\'},
                        {"Comma", ','},
                        {"Period", '.'},
                        {"Slash", '/'},
                        {"Space", ' '},
                        {"Enter", '\r'},
                        {"Escape", 27},
                        {"Tab", '\t'},
                        {"Backspace", '\b'}}) {
    EXPECT_EQ(webhost::KeyOf(c.code).make, pc::ScanCodeFor(c.character)) << c.code;
    EXPECT_NE(webhost::KeyOf(c.code).make, 0) << c.code;
  }
}

TEST(WebKeys, GreyKeysAreExtendedAndUnknownKeysAreNone) {
  for (const char* code :
       {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Insert", "Delete", "Home", "End", "PageUp",
        "PageDown", "ControlRight", "AltRight", "NumpadEnter", "NumpadDivide"}) {
    EXPECT_TRUE(webhost::KeyOf(code).extended) << code;
    EXPECT_NE(webhost::KeyOf(code).make, 0) << code;
  }
  EXPECT_EQ(webhost::KeyOf("NumpadEnter").make, webhost::KeyOf("Enter").make);
  EXPECT_EQ(webhost::KeyOf("ArrowUp").make, webhost::KeyOf("Numpad8").make);
  for (const char* code : {"", "MetaLeft", "ContextMenu", "F13", "keya", "KeyA "}) {
    EXPECT_EQ(webhost::KeyOf(code).make, 0) << '"' << code << '"';
  }
}

// The browser keeps its own keys (reload, zoom, find, fullscreen, its
// tools, back), and the show gets every other key of a PC keyboard.
TEST(WebKeys, TheBrowsersKeysStayTheBrowsersAndTheRestGoToTheShow) {
  using webhost::Route;
  struct Case {
    const char* code;
    bool ctrl, alt, meta;
    Route route;
  };
  for (const Case& c : {
           Case{"KeyA", false, false, false, Route::kShow},
           Case{"Escape", false, false, false, Route::kShow},
           Case{"Tab", false, false, false, Route::kShow},
           Case{"F1", false, false, false, Route::kShow},
           Case{"ArrowUp", false, false, false, Route::kShow},
           Case{"F5", false, false, false, Route::kBrowser},
           Case{"F11", false, false, false, Route::kBrowser},
           Case{"F12", false, false, false, Route::kBrowser},
           Case{"KeyR", true, false, false, Route::kBrowser},
           Case{"Equal", true, false, false, Route::kBrowser},
           Case{"KeyF", true, false, false, Route::kBrowser},
           Case{"KeyL", true, false, false, Route::kBrowser},
           Case{"ArrowLeft", false, true, false, Route::kBrowser},
           Case{"KeyR", false, false, true, Route::kBrowser},
           Case{"Escape", true, false, false, Route::kBrowser},
           Case{"ContextMenu", false, false, false, Route::kBrowser},
           Case{"ControlLeft", true, false, false, Route::kBoth},
           Case{"AltRight", false, true, false, Route::kBoth},
           Case{"ShiftLeft", false, false, false, Route::kBoth},
           Case{"MetaLeft", false, false, true, Route::kBoth},
           Case{"Pause", false, false, false, Route::kPause},
       }) {
    EXPECT_EQ(webhost::RouteOf(c.code, c.ctrl, c.alt, c.meta), c.route)
        << c.code << (c.ctrl ? " ctrl" : "") << (c.alt ? " alt" : "") << (c.meta ? " meta" : "");
  }
}

// The clock stands still through a pause, whatever paused it, and goes on
// from where it stood; two reasons at once end only when both have.
TEST(WebClock, StandsStillWhilePausedForAnyReason) {
  webhost::PageClock clock;
  clock.Start(1000.0);
  EXPECT_EQ(clock.Now(1010.0), 10000000);
  EXPECT_TRUE(clock.SetPaused(webhost::PageClock::kUser, true, 1010.0));
  EXPECT_EQ(clock.Now(1500.0), 10000000);
  EXPECT_TRUE(clock.SetPaused(webhost::PageClock::kHidden, true, 1600.0));
  EXPECT_TRUE(clock.SetPaused(webhost::PageClock::kUser, false, 1700.0));
  EXPECT_EQ(clock.Now(1800.0), 10000000);
  EXPECT_FALSE(clock.SetPaused(webhost::PageClock::kHidden, false, 2010.0));
  EXPECT_EQ(clock.Now(2020.0), 20000000);
  // Asking again for what is already so changes nothing.
  EXPECT_FALSE(clock.SetPaused(webhost::PageClock::kUser, false, 2020.0));
  EXPECT_EQ(clock.Now(2030.0), 30000000);
}

// A tab opened in the background is paused before the show starts: the
// show's time stays 0 until it is shown.
TEST(WebClock, APauseBeforeTheStartHoldsTimeZero) {
  webhost::PageClock clock;
  clock.SetPaused(webhost::PageClock::kHidden, true, 10.0);
  clock.Start(50.0);
  EXPECT_EQ(clock.Now(500.0), 0);
  clock.SetPaused(webhost::PageClock::kHidden, false, 600.0);
  EXPECT_EQ(clock.Now(601.0), 1000000);
}

pc::Picture PictureOf(uint8_t fill) {
  pc::Picture p{};
  std::memset(p.pixels, fill, sizeof p.pixels);
  p.dac[3 * 1] = 63;      // colour 1: red
  p.dac[3 * 2 + 2] = 63;  // colour 2: blue
  p.mode = pc::kGraphicsMode;
  return p;
}

// The canvas is drawn only when the picture changed, and then only in the
// rectangle that changed, in ImageData's byte order.
TEST(WebCanvas, SendsOnlyWhatChangedInImageDataOrder) {
  webhost::CanvasPicture canvas;
  pc::Picture p = PictureOf(1);
  ASSERT_TRUE(canvas.Update(p));
  EXPECT_EQ(canvas.Dirty(), (picture::Rect{0, 0, 320, 200}));
  const uint8_t* rgba = canvas.Rgba();
  EXPECT_EQ(rgba[0], 255);  // red first
  EXPECT_EQ(rgba[1], 0);
  EXPECT_EQ(rgba[2], 0);
  EXPECT_EQ(rgba[3], 255);
  canvas.ClearDirty();

  // A hold: the same picture again, nothing to draw.
  EXPECT_FALSE(canvas.Update(p));
  EXPECT_EQ(canvas.Dirty().w, 0);

  // Two pixels changed by two retraces before the page drew: one rectangle
  // holds both.
  p.pixels[10 * 320 + 5] = 2;
  ASSERT_TRUE(canvas.Update(p));
  p.pixels[20 * 320 + 30] = 2;
  ASSERT_TRUE(canvas.Update(p));
  EXPECT_EQ(canvas.Dirty(), (picture::Rect{5, 10, 26, 11}));
  const uint8_t* blue = canvas.Rgba() + 4 * (20 * 320 + 30);
  EXPECT_EQ(blue[0], 0);
  EXPECT_EQ(blue[2], 255);
  canvas.ClearDirty();

  // A colour register that changes what is shown redraws where it is used.
  p.dac[3 * 2 + 1] = 63;
  ASSERT_TRUE(canvas.Update(p));
  EXPECT_EQ(canvas.Dirty(), (picture::Rect{5, 10, 26, 11}));
  canvas.ClearDirty();
  // One that no pixel shows changes nothing.
  p.dac[3 * 7] = 10;
  EXPECT_FALSE(canvas.Update(p));
}

}  // namespace
}  // namespace webtest

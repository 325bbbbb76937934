// The parts of the browser host that need no browser: the key table and the
// outbox between the show's thread and the page's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/host.h"
#include "hosts/web/keymap.h"
#include "hosts/web/outbox.h"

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
  EXPECT_TRUE(webhost::IsFullscreenToggle("F11"));
  EXPECT_FALSE(webhost::IsFullscreenToggle("F12"));
}

pc::Picture PictureOf(uint8_t fill) {
  pc::Picture p{};
  std::memset(p.pixels, fill, sizeof p.pixels);
  p.mode = pc::kGraphicsMode;
  return p;
}

// The page takes the newest picture once, and never one drawn before a
// switch of the video mode.
TEST(WebOutbox, HandsOnTheNewestPictureOnceAndNoneFromBeforeAModeSwitch) {
  webhost::Outbox box;
  webhost::Outbox::Batch batch;
  pc::Picture shown{};
  box.Picture(7, PictureOf(1));
  box.Picture(8, PictureOf(2));
  box.Take(batch, shown);
  ASSERT_TRUE(batch.has_picture);
  EXPECT_EQ(batch.picture_n, 8u);
  EXPECT_EQ(shown.pixels[0], 2);
  box.Take(batch, shown);
  EXPECT_FALSE(batch.has_picture);

  box.Picture(9, PictureOf(3));
  box.Mode(pc::kTextMode);
  box.Take(batch, shown);
  EXPECT_FALSE(batch.has_picture);
  EXPECT_TRUE(batch.mode_changed);
  EXPECT_EQ(batch.mode, pc::kTextMode);
  box.Take(batch, shown);
  EXPECT_FALSE(batch.mode_changed);
}

// Text, messages and trace lines come in the order written, each once; a
// clear drops the text written before it.
TEST(WebOutbox, TextComesOnceInOrderAndAClearDropsWhatCameBefore) {
  webhost::Outbox box;
  webhost::Outbox::Batch batch;
  pc::Picture shown{};
  box.Text("one\n");
  box.Trace("0 Frame 0");
  box.Text("two\n");
  box.Message("dramor: no music: none");
  box.Trace("10 Scene TitleSequence");
  box.Take(batch, shown);
  EXPECT_EQ(batch.text, "one\ntwo\n");
  EXPECT_FALSE(batch.cleared);
  ASSERT_EQ(batch.trace.size(), 2u);
  EXPECT_EQ(batch.trace[1], "10 Scene TitleSequence");
  ASSERT_EQ(batch.messages.size(), 1u);
  box.Take(batch, shown);
  EXPECT_EQ(batch.text, "");
  EXPECT_TRUE(batch.trace.empty());
  EXPECT_TRUE(batch.messages.empty());

  box.Text("gone\n");
  box.ClearText();
  box.Text("logo\n");
  box.Ended(0);
  box.Take(batch, shown);
  EXPECT_TRUE(batch.cleared);
  EXPECT_EQ(batch.text, "logo\n");
  EXPECT_TRUE(batch.ended);
  EXPECT_EQ(batch.exit_code, 0);
}

}  // namespace
}  // namespace webtest

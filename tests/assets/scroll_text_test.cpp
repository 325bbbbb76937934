/*
 * Checks how LoadScrollText fills the global buffer and length from a file named by another
 * global. Each test makes a scratch folder first, so relative names resolve there, then writes
 * files, loads them inside RunOnPc and inspects the globals afterwards. Those globals outlive a
 * run, which the tests with two loads depend on.
 */
#include "assets/scroll_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc_session.h"

namespace {

using assets_test::RunOnPc;
using assets_test::ScratchFolder;
using assets_test::WriteText;

// Returns the run's exit code, so callers assert 0 before they trust the buffer.
int Load(const std::string& name) {
  assets::ScrollTextFileName = name;
  return RunOnPc([] { assets::LoadScrollText(); }).exit_code;
}

std::vector<uint8_t> Buffer() { return {assets::ScrollText, assets::ScrollText + assets::kScrollTextBytes}; }

struct TextCase {
  const char* what;
  std::string file;
  std::string stored;  // the bytes stored from index 0
};

TEST(LoadScrollText, StoresEveryByteUpToTheEnd) {
  // The literal starting with byte 26 is split because a hex escape would take the letters ABC as
  // further digits. The text holding a 0 byte passes its length, since construction from a plain C
  // string would stop there.
  const TextCase cases[] = {
      {"line ends are stored", std::string("AB\r\nC"), std::string("AB\r\nC")},
      {"byte 26 ends the text", std::string("HELLO\x1aWORLD"), std::string("HELLO")},
      {"byte 26 first: an empty text",
       std::string("\x1a"
                   "ABC"),
       std::string()},
      {"bytes above 127 and 0 are kept", std::string("\x8e\x00\xff", 3), std::string("\x8e\x00\xff", 3)},
      {"26 characters", std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
  };
  ScratchFolder dir("text_cases");
  for (const TextCase& c : cases) {
    // A known filler makes any byte written past the text visible. For HELLO, index 5 must still
    // be '#', so the end byte itself was not stored.
    std::memset(assets::ScrollText, '#', assets::kScrollTextBytes);
    WriteText("t.das", c.file);
    ASSERT_EQ(Load("t.das"), 0) << c.what;
    EXPECT_EQ(assets::ScrollTextLength, static_cast<int16_t>(c.stored.size())) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(assets::ScrollText), c.stored.size()), c.stored) << c.what;
    EXPECT_EQ(assets::ScrollText[c.stored.size()], '#') << c.what;
  }
}

TEST(LoadScrollText, AnEmptyFileGivesLength0AndLeavesTheBuffer) {
  ScratchFolder dir("text_empty");
  WriteText("long.das", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ASSERT_EQ(Load("long.das"), 0);
  // The snapshot holds the alphabet from the first load, so a load that cleared or overwrote
  // anything would differ.
  const std::vector<uint8_t> before = Buffer();
  WriteText("empty.das", "");
  ASSERT_EQ(Load("empty.das"), 0);
  EXPECT_EQ(assets::ScrollTextLength, 0);
  EXPECT_EQ(Buffer(), before);
}

TEST(LoadScrollText, AShorterSecondLoadKeepsTheFirstLoadsTail) {
  ScratchFolder dir("text_second");
  WriteText("first.das", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  WriteText("second.das", "xyz\n");
  ASSERT_EQ(Load("first.das"), 0);
  ASSERT_EQ(Load("second.das"), 0);
  EXPECT_EQ(assets::ScrollTextLength, 4);
  // Four bytes replace ABCD, line feed included; E onwards is left from the first load.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(assets::ScrollText), 26), "xyz\nEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(LoadScrollText, ALongerFileKeepsItsFirst3202Bytes) {
  ScratchFolder dir("text_long");
  std::string text;
  // Letters repeat every 26 characters, so index 26 is 'A' again.
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('A' + i % 26);
  WriteText("long.das", text);
  ASSERT_EQ(Load("long.das"), 0);
  EXPECT_EQ(assets::ScrollTextLength, assets::kScrollTextBytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(assets::ScrollText), assets::kScrollTextBytes),
            text.substr(0, assets::kScrollTextBytes));
}

TEST(LoadScrollText, AMissingFileStopsWithRuntimeError2) {
  ScratchFolder dir("text_missing");
  assets::ScrollTextFileName = "i01.das";
  // Calls RunOnPc directly because Load discards the error text compared below.
  const auto result = RunOnPc([] { assets::LoadScrollText(); });
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "Runtime error 2 at LoadScrollText (i01.das)\n");
}

}  // namespace

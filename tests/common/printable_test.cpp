// Text from outside shown on a terminal: control bytes written out, printable
// UTF-8 as it is.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hosts/common/printable.h"
#include "hosts/common/settings.h"

namespace {

TEST(Printable, ControlBytesAreWrittenOutAndTextStays) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"plain text 123", "plain text 123"},
      {"", ""},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},  // ESC: clears the screen
      {"bell\x07 tab\t nl\n cr\r", "bell\\x07 tab\\x09 nl\\x0A cr\\x0D"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7F"},
      {"\x9b"
       "31m",
       "\\x9B31m"},  // a raw C1 CSI
      {"\xc2\x9b"
       "31m",
       "\\xC2\\x9B31m"},  // the same, UTF-8 encoded
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5"},
      {"\xff\xfe", "\\xFF\\xFE"},           // not UTF-8
      {"\xc0\xaf", "\\xC0\\xAF"},           // an overlong '/'
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xe6\x97", "\\xE6\\x97"},           // cut short
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hostcommon::Printable(c.text), c.shown) << c.shown;
    // Twice is once: a line may be made printable on each layer it passes.
    EXPECT_EQ(hostcommon::Printable(c.shown), c.shown) << c.shown;
  }
}

std::map<std::string, std::string> environment;
char* FakeGetenv(const char* name) {
  auto it = environment.find(name);
  return it == environment.end() ? nullptr : it->second.data();
}

// A complaint about a DRAMOR_* value shows the value with its control bytes
// written out: an escape sequence in it never reaches the terminal.
TEST(Printable, ASettingsComplaintWritesOutTheValue) {
  for (const char* name : {"DRAMOR_FULLSCREEN", "DRAMOR_WINDOW", "DRAMOR_SCALE"}) {
    environment = {{name, "\x1b[31mred\x1b]0;title\x07"}};
    std::vector<std::string> complaints;
    hostcommon::ReadSettings(&FakeGetenv, complaints);
    ASSERT_EQ(complaints.size(), 1u) << name;
    EXPECT_EQ(complaints[0].rfind(std::string(name) + "=\"\\x1B[31mred\\x1B]0;title\\x07\" ", 0), 0u)
        << complaints[0];
    EXPECT_EQ(complaints[0].find('\x1b'), std::string::npos);
  }
}

}  // namespace

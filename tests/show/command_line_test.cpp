// The command line and its help texts, on the recorder's real output.
#include <gtest/gtest.h>

#include "run_program.h"
#include "program/options.h"

namespace {

using testing_support::RunProgram;

const std::string kRecorder = std::string(DRAMOR_BINARY_DIR) + "/dramor-record";

const std::string kOptions =
    "\n"
    "options:\n"
    "\n"
    "nosound - turns of the music and the horrible mem use\n"
    "sb1     - Sound Blaster 1.0\n"
    "sb2     - Sound Blaster 2.0\n"
    "gus     - Gravis Ultrasound (not tested)\n"
    "sb16    - Sound Blaster 16\n"
    "sbpro   - Sound Blaster Pro\n"
    "?       - this info\n";
// The banner's "å" is code page 437 byte 86h, shown as UTF-8.
const std::string kBanner = "\nDramor - Demo @ B\xc3\xa5nu dor\n";
const std::string kInvalid = kBanner + "\ninvalid options\n" + kOptions;
const std::string kChoose = kBanner + "\nplease chose sound-card\n" + kOptions;

// `first` followed by `more` further words "x".
std::vector<std::string> Words(const std::string& first, std::size_t more) {
  std::vector<std::string> words(more + 1, "x");
  words[0] = first;
  return words;
}

TEST(CommandLine, HelpAndMessageEnds) {
  struct Case {
    std::vector<std::string> args;
    const std::string* expected;
  };
  const Case cases[] = {
      {{}, &kChoose},
      {{""}, &kChoose},  // an empty argument is no word
      {{"  \t "}, &kChoose},
      {{"?"}, &kOptions},
      {{"?", "more", "words"}, &kOptions},
      {{"sb16", "x"}, &kInvalid},      // two words are always invalid
      {{"nosound extra"}, &kInvalid},  // a space inside an argument splits it
      {{"sb16\tx"}, &kInvalid},        // so does a tab
      {{"SB16"}, &kInvalid},
      {{"-SB16"}, &kInvalid},
      {{"--sb16"}, &kInvalid},
      {{"-?"}, &kInvalid},
      {{"sb16x"}, &kInvalid},
      {{"nosoun"}, &kInvalid},
      // A DOS command line never holds enough words to wrap a 16-bit count;
      // Linux argv does, and the count must not wrap to "no extra words".
      {Words("sb16", 65536), &kInvalid},
      {Words("x", 32767), &kInvalid},
  };
  for (const Case& c : cases) {
    const std::string trace = testing_support::MakeScratchDir("cmdline") + "/trace.txt";
    std::vector<std::string> args{"--trace", trace, "--"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunProgram(kRecorder, args);
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    if (c.args.size() > 8)
      shown = "[" + c.args[0] + "] and " + std::to_string(c.args.size() - 1) + " more words";
    EXPECT_EQ(r.exit_code, 0) << shown;
    EXPECT_EQ(r.out, *c.expected) << shown;
    EXPECT_EQ(r.err, "") << shown;
    // Help ends before the graphics mode is set.
    EXPECT_EQ(testing_support::ReadFile(trace).find("SetVideoMode"), std::string::npos) << shown;
  }
}

TEST(CommandLine, WordSplitAtEveryControlCharacterAndSpace) {
  using V = std::vector<std::string>;
  EXPECT_EQ(show::SplitCommandLine(""), V{});
  EXPECT_EQ(show::SplitCommandLine("  a\t\tb \x01"
                                   "c  "),
            (V{"a", "b", "c"}));
  EXPECT_EQ(show::SplitCommandLine("sb16"), V{"sb16"});
  EXPECT_EQ(show::SplitCommandLine("\x86x"), V{"\x86x"});  // bytes above 127 are no gap
}

}  // namespace

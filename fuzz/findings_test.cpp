// The kept corpus with the outcome each input must have: the show's own
// files load, broken ones end in the run-time error of the failure rules or
// leave the show without music, and every input a fuzzer found that failed
// now ends as stated here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/scroll_text.h"
#include "screen/pages.h"
#include "targets.h"

namespace {

using Target = int (*)(const uint8_t*, std::size_t);

std::vector<uint8_t> Corpus(const std::string& target, const std::string& name) {
  const auto path = std::filesystem::path(DRAMOR_SOURCE_DIR) / "fuzz" / "corpus" / target / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Case {
  const char* target;
  Target run;
  const char* file;
  int exit_code;
};

// Exit codes: 0 a normal end (help and option messages included), 2 a
// missing file, 5 a name that is a folder, 100 a read that fell short.
const Case kCases[] = {
    // The show's own files.
    {"font", &fuzz::Font, "fnt.dat", 0},
    {"scroll_text", &fuzz::ScrollText, "i01.das", 0},
    {"scroll_text", &fuzz::ScrollText, "g01.das", 0},
    {"end_scroller", &fuzz::EndScroller, "g01.das", 0},
    {"pcx", &fuzz::PcxPicture, "pic.dat", 0},
    {"song", &fuzz::Song, "resten.GDM", 0},
    {"driver", &fuzz::DriverFile, "gus.mse", 0},
    // Small cases.
    {"command_line", &fuzz::CommandLine, "sb16", 0},
    {"command_line", &fuzz::CommandLine, "help", 0},
    {"command_line", &fuzz::CommandLine, "two_words", 0},
    {"command_line", &fuzz::CommandLine, "empty", 0},
    {"font", &fuzz::Font, "one_glyph", 0},
    {"font", &fuzz::Font, "empty", 0},
    {"font", &fuzz::Font, "over_a_page", 0},
    {"scroll_text", &fuzz::ScrollText, "over_the_buffer", 0},
    {"scroll_text", &fuzz::ScrollText, "empty", 0},
    {"pcx", &fuzz::PcxPicture, "stripes", 0},
    {"pcx", &fuzz::PcxPicture, "run_at_end", 100},  // no 768-byte palette to read
    {"pcx", &fuzz::PcxPicture, "palette_only", 0},
    {"pcx", &fuzz::PcxPicture, "empty", 100},
    // Pictures 1 and 2 load; picture 24's end slot is 0, so its palette
    // would lie before the file's start: a failed seek.
    {"packed", &fuzz::PackedProgram, "two_pictures", 100},
    {"packed", &fuzz::PackedProgram, "no_trailer", 100},
    {"packed", &fuzz::PackedProgram, "negative_offsets", 100},
    {"packed", &fuzz::PackedProgram, "offsets_past_end", 100},
    // The copy in a program's own section, used when no trailer ends the file.
    {"packed", &fuzz::PackedProgram, "elf_section", 100},
    {"packed", &fuzz::PackedProgram, "elf_section_past_end", 100},
    {"end_scroller", &fuzz::EndScroller, "long_line", 0},
    {"end_scroller", &fuzz::EndScroller, "empty", 0},
    {"end_scroller", &fuzz::EndScroller, "only_line_feeds", 0},
    {"driver", &fuzz::DriverFile, "sb16.mse", 0},
    {"driver", &fuzz::DriverFile, "empty", 0},
    // Found: a voice time so small that the rate overflowed its whole number
    // (undefined behaviour) while the file was checked. Refused now: no music.
    {"driver", &fuzz::DriverFile, "voice_time_tiny", 0},
    {"song", &fuzz::Song, "intro.GDM", 0},
    {"song", &fuzz::Song, "blaha.GDM", 0},
    // Scores: 0 composed, 1 a fault the composer reports.
    {"score", &fuzz::Score, "intro.score", 0},
    {"score", &fuzz::Score, "resten.score", 0},
    {"score", &fuzz::Score, "blaha.score", 0},
    {"score", &fuzz::Score, "smallest", 0},
    {"score", &fuzz::Score, "empty", 1},
    // Found: nested repeats that stand for 64^5 rows were written out before
    // the rows were counted, until memory ran out. Refused at once now.
    {"score", &fuzz::Score, "nested_repeats", 1},
    // Found: NaN passed every range check of a decimal setting.
    {"score", &fuzz::Score, "detune_nan", 1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.target << "/" << c.file; }

class KeptCorpus : public testing::TestWithParam<Case> {};

TEST_P(KeptCorpus, EndsAsStated) {
  const Case& c = GetParam();
  const std::vector<uint8_t> bytes = Corpus(c.target, c.file);
  EXPECT_EQ(c.run(bytes.data(), bytes.size()), c.exit_code);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.target) + "_" + info.param.file;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptCorpus, testing::ValuesIn(kCases), CaseName);

TEST(FuzzScrollText, LongFileKeepsTheBufferFull) {
  const std::vector<uint8_t> bytes = Corpus("scroll_text", "over_the_buffer");
  ASSERT_EQ(fuzz::ScrollText(bytes.data(), bytes.size()), 0);
  // The second load (the last 2000 bytes) is shorter than the buffer.
  EXPECT_EQ(assets::ScrollTextLength, 2000);
}

// The picture appended behind the trailer decodes as the same file does
// alone; so does the copy in a program's own section, which a stripped
// program (its trailer at the end gone) is read from. Picture 2 then fails at
// its palette (slot 3 is 0), after picture 1.
TEST(FuzzPackedProgram, ShowPictureDecodesAsThePlainFile) {
  const std::vector<uint8_t> plain = Corpus("pcx", "pic.dat");
  ASSERT_EQ(fuzz::PcxPicture(plain.data(), plain.size()), 0);
  const std::vector<uint8_t> page(screen::EffectPage, screen::EffectPage + screen::kPageBytes);
  for (const char* name : {"show_picture", "elf_section"}) {
    const std::vector<uint8_t> packed = Corpus("packed", name);
    screen::ClearPage(screen::EffectPage, 0);
    EXPECT_EQ(fuzz::PackedProgram(packed.data(), packed.size()), 100) << name;
    EXPECT_EQ(std::vector<uint8_t>(screen::EffectPage, screen::EffectPage + screen::kPageBytes), page)
        << name;
  }
}

// Found by fuzzing: the rate of a tiny voice time overflowed its whole number
// while the file was checked. The file is refused, in one line, and the show
// goes on without music.
TEST(FuzzDriverFile, TinyVoiceTimeIsRefused) {
  const std::vector<uint8_t> bytes = Corpus("driver", "voice_time_tiny");
  testing::internal::CaptureStderr();
  EXPECT_EQ(fuzz::DriverFile(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "dramor: no music: driver file \"card.mse\" line 9: voice-time-us gives a rate outside 4000 to "
            "48000\n");
}

}  // namespace

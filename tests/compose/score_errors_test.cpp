// Faults in a score: each is reported with its line, and no module is written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "compose.h"
#include "run_program.h"
#include "score.h"

namespace {

// A two-channel score; `trackA` is the body of channel 0's track and `tail`
// replaces the pattern and order lines.
std::string Score(const std::string& trackA, const std::string& tail = "pattern p a b\norder p\n",
                  const std::string& instrument = "  wave square\n  decay 100\n") {
  return "title \"test\"\npan 7 8\ninstrument beep\n" + instrument +
         "end\n"
         "track a beep\n" +
         trackA +
         "\nend\n"
         "track b beep\n  E-4 .*63\nend\n" +
         tail;
}

// The line that the case marks with "#!" (1-based).
int MarkedLine(const std::string& text) {
  // The text must hold a marker: without one `mark` is npos and the loop below would run past the
  // end. The table test checks for that before it calls. The marker is not removed, so it also
  // stands in the score that gets composed.
  size_t mark = text.find("#!");
  int line = 1;
  for (size_t i = 0; i < mark; ++i) line += text[i] == '\n';
  return line;
}

struct FaultCase {
  // Part of both the test's name and its scratch directory, so it has to be unique and made of
  // letters, digits or underscores, as GoogleTest demands of parameter names.
  const char* name;
  std::string score;
  // A fragment that may stand anywhere in the message; the path and line are checked separately.
  const char* message;
};

// A score should hold no fault but its own, or another message could come first. That is why rows
// are filled up to 64 around a bad cell: "C-4 .*62" and "H-4" make 1 + 62 + 1, and the break case
// has 31 + 1 + 32. A case that passes its own `tail` has to repeat the pattern and order lines,
// since the default ones are replaced. The limits are passed narrowly where that is cheap: 200 +
// 57 orders make 257 against 256.
const FaultCase kFaults[] = {
    {"UnknownInstrument", Score("  C-4:bleep .*63 #!"), "unknown instrument 'bleep'"},
    {"InstrumentNameMissing", Score("  C-4: .*63 #!"), "unknown instrument ''"},
    {"UnknownTrackInstrument", Score("  C-4 .*63", "track c bloop #!\n  .*64\nend\npattern p a b\norder p\n"),
     "unknown instrument 'bloop'"},
    {"BadNoteLetter", Score("  C-4 .*62\n  H-4 #!"), "bad note 'H-4'"},
    {"NoSuchSharp", Score("  E#4 #!\n  .*63"), "bad note 'E#4'"},
    {"OctaveOutOfRange", Score("  C-8 .*63 #!"), "bad note 'C-8'"},
    {"PatternTooShort", Score("  C-4 .*63", "track c beep #!\n  C-4 .*62\nend\npattern p a c\norder p\n"),
     "track 'c' has 63 rows; a pattern has 64"},
    {"PatternTooLong",
     Score("  C-4 .*63", "track c beep #!\n  [C-4 . . .]*17\nend\npattern p a c\norder p\n"),
     "track 'c' has 68 rows; a pattern has 64"},
    {"LikeAnUnknownInstrument",
     Score("  C-4 .*63", "instrument echo like nothing #!\nend\npattern p a b\norder p\n"),
     "unknown instrument 'nothing'"},
    {"EchoOfUnknownInstrument", Score("  C-4 .*63", "pattern p a b:zap #!\norder p\n"),
     "unknown instrument 'zap'"},
    {"UnknownTrack", Score("  C-4 .*63", "pattern p a zz #!\norder p\n"), "unknown track 'zz'"},
    {"TooFewTracks", Score("  C-4 .*63", "pattern p a #!\norder p\n"), "names 1 tracks for 2 channels"},
    {"UnknownPattern", Score("  C-4 .*63", "pattern p a b\norder p q #!\n"), "unknown pattern 'q'"},
    {"RestartAtAnUnknownPattern", Score("  C-4 .*63", "pattern p a b\norder p\nrestart q #!\n"),
     "unknown pattern 'q'"},
    {"RestartAtAPatternNotPlayed",
     Score("  C-4 .*63", "pattern p a b\npattern q a b\norder p\nrestart q #!\n"),
     "pattern 'q' is not in the order"},
    {"RestartWithNoFreeChannel",
     Score("  .*63 ./a37", "track c beep\n  .*63 ./a47\nend\npattern p a c\norder p\nrestart p #!\n"),
     "the last row of the last pattern has no channel free for the restart"},
    {"RestartAfterABreak", Score("  .*31 ./b0 .*32", "pattern p a b\norder p\nrestart p #!\n"),
     "the last pattern breaks off before its last row, where the restart goes"},
    {"UnknownEffect", Score("  C-4/z12 .*63 #!"), "unknown effect 'z12'"},
    {"TwoEffects", Score("  C-4/a37/s04 .*63 #!"), "more than one effect"},
    {"VolumeAbove64", Score("  C-4/v65 .*63 #!"), "outside 0 to 64"},
    {"BreakRowAbove9", Score("  C-4 .*62 ./b10 #!"), "outside 0 to 9"},
    {"ArpeggioWithoutNotes", Score("  C-4/a00 .*63 #!"), "non-zero parameter"},
    {"SpeedReadAsTempo", Score("  C-4/f20 .*63 #!"), "speed in 'C-4/f20' must be 01 to 1F"},
    {"TransposedOffTheKeyboard", Score("  C-4 .*63", "pattern p a+48 b #!\norder p\n"),
     "leaves octaves 0 to 7"},
    {"GroupNotClosed", Score("  [C-4 . #!\n  .*62"), "'[' without ']'"},
    {"UnknownKeyword", Score("  C-4 .*63", "tempo 5 #!\npattern p a b\norder p\n"),
     "unknown keyword 'tempo'"},
    {"NoteWithoutInstrument", Score("  C-4 .*63", "track c\n  D-4 .*63 #!\nend\npattern p a c\norder p\n"),
     "note 'D-4' has no instrument"},
    {"SilentChannel",
     "title \"t\"\npan 7 8 #!\ninstrument beep\n  decay 9\nend\ntrack a beep\n  C-4 .*63\nend\n"
     "pattern p a -\norder p\n",
     "channel 1 has no event"},
    {"InstrumentNeverEnds", "pan 7\ninstrument beep #!\n  decay 9\n", "instrument has no 'end'"},
    {"UnknownSetting", Score("  C-4 .*63", "pattern p a b\norder p\n", "  wave square\n  loudness 3 #!\n"),
     "unknown instrument setting 'loudness'"},
    {"UnknownWaveform", Score("  C-4 .*63", "pattern p a b\norder p\n", "  wave sawtooth #!\n"),
     "unknown waveform 'sawtooth'"},
    // Rows are counted before a group is repeated; the count stops at 2^20.
    {"RepeatsOfRepeats",
     Score("  C-4 .*63", "track c beep #!\n  [[ . ]*64]*64\nend\npattern p a c\norder p\n"),
     "track 'c' has 4096 rows; a pattern has 64"},
    {"RepeatsPastTheCount",
     Score("  C-4 .*63", "track c beep #!\n  [[[[ . ]*64]*64]*64]*64\nend\npattern p a c\norder p\n"),
     "track 'c' has more than 1048576 rows; a pattern has 64"},
    {"OrdersPastTheLimit", Score("  C-4 .*63", "pattern p a b\norder p*200\norder p*57 #!\n"),
     "more than 256 orders"},
    // NaN passes every range check; the infinities are not numbers a score means.
    {"NotANumber", Score("  C-4 .*63", "pattern p a b\norder p\n", "  detune nan #!\n"), "bad number 'nan'"},
    {"NotANumberInCapitals", Score("  C-4 .*63", "pattern p a b\norder p\n", "  gain NAN #!\n"),
     "bad number 'NAN'"},
    {"Infinity", Score("  C-4 .*63", "pattern p a b\norder p\n", "  decay inf #!\n"), "bad number 'inf'"},
    {"NegativeInfinity", Score("  C-4 .*63", "pattern p a b\norder p\n", "  detune -infinity #!\n"),
     "bad number '-infinity'"},
    {"GlideCannotSustain",
     Score("  C-4 .*63", "pattern p a b\norder p\n", "  sweep 200 50 40\n  sustain 0.5\n"),
     "glides and so cannot sustain"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FaultCase. Without it a failing case would be shown as a dump of the structure's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ScoreFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ScoreFault, IsReportedWithItsLineAndWritesNothing) {
  const FaultCase& c = GetParam();
  // A directory for each case keeps one case's output from being taken for another's in the checks
  // that no file exists.
  const std::string dir = testing_support::MakeScratchDir(std::string("compose_fault_") + c.name);
  const std::string scorePath = dir + "/song.score";
  const std::string outPath = dir + "/song.GDM";
  { std::ofstream(scorePath) << c.score; }
  std::string message;
  EXPECT_FALSE(compose::ComposeFile(scorePath, outPath, message));
  // The instrument faults found while synthesising point at the instrument's line.
  const int line = c.score.find("#!") == std::string::npos ? 3 : MarkedLine(c.score);
  const std::string prefix = scorePath + ":" + std::to_string(line) + ": ";
  EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  // Neither the module nor a ".part" file beside it may be left behind by a refused score.
  EXPECT_FALSE(std::filesystem::exists(outPath));
  EXPECT_FALSE(std::filesystem::exists(outPath + ".part"));
}

INSTANTIATE_TEST_SUITE_P(Table, ScoreFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// Shows that the helper's own text is sound, so a fault in the table comes from the piece that the
// case puts in. This runs in the suite ScoreFault; the table's cases run in Table/ScoreFault.
TEST(ScoreFault, TheBaseScoreItselfComposes) { EXPECT_NO_THROW(compose::ComposeScore(Score("  C-4 .*63"))); }

// 37 bytes of nested repeats stand for 64^5 rows: the score is refused
// before any of them is made, within a tenth of the memory a full expansion
// of four levels takes.
TEST(ScoreSize, NestedRepeatsAreRefusedBeforeTheyAreExpanded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
  // Three levels stand for 64^3 = 262144 rows, still under the limit of 1048576; the fourth makes
  // 16777216 and passes it, before the fifth is reached.
  const std::string score =
      Score("  C-4 .*63", "track c beep\n  [[[[[ . ]*64]*64]*64]*64]*64\nend\npattern p a c\norder p\n");
  // The memory limit holds for a whole process and an ordinary process cannot raise its hard limit
  // again, so a child takes it and the other tests keep their memory.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Soft and hard limit, both 256 MiB of address space; what the child inherits from the test
    // program counts towards it.
    const rlimit limit = {256u << 20, 256u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
    // Every way out of the child ends in _exit with its own code. Returning or calling exit would
    // let the copy carry on as a second test program, or flush output buffers copied from the
    // parent.
    try {
      compose::ComposeScore(score);
    } catch (const compose::ScoreError& e) {
      ::_exit(std::string(e.what()).find("more than 1048576 rows") != std::string::npos ? 0 : 3);
    } catch (...) {
      ::_exit(4);  // std::bad_alloc: the repeats were made
    }
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code below has a meaning only if the child exited by itself, so a death by signal has
  // to stop the test here.
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: another fault, 4: out of memory, 5: composed";
#endif
}

// A score is at most 1 MiB, said without a line, whether it is read from a
// file or handed over.
TEST(ScoreSize, AScoreOverTheLimitIsRefusedWhole) {
  const std::string dir = testing_support::MakeScratchDir("compose_oversized");
  std::string text = Score("  C-4 .*63");
  // Pads with empty lines to exactly one byte over the limit. They add nothing to the song, so
  // size is the only ground for refusing it.
  text.append(compose::kMaxScoreBytes + 1 - text.size(), '\n');
  const std::string path = dir + "/big.score";
  std::ofstream(path) << text;
  std::string message;
  EXPECT_FALSE(compose::ComposeFile(path, dir + "/big.GDM", message));
  EXPECT_EQ(message, path + ": cannot read the score: it is larger than 1048576 bytes");
  try {
    // Reaching the next line means that nothing was thrown, which is the failure here.
    compose::ComposeScore(text);
    ADD_FAILURE() << "composed";
  } catch (const compose::ScoreError& e) {
    EXPECT_EQ(std::string(e.what()), "the score is larger than 1024 kB");
  }
  // One byte fewer is exactly the limit, which is still accepted: the bound is inclusive.
  text.pop_back();
  EXPECT_NO_THROW(compose::ComposeScore(text));
}

TEST(ComposeProgram, ReportsAFaultOnStandardErrorAndExitsWithOne) {
  const std::string dir = testing_support::MakeScratchDir("compose_program_fault");
  const std::string scorePath = dir + "/bad.score";
  std::ofstream(scorePath) << Score("  C-4 .*62\n  Q-4");
  auto run = testing_support::RunProgram(std::string(DRAMOR_BINARY_DIR) + "/dramor-compose",
                                         {scorePath, dir + "/bad.GDM"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, scorePath + ":9: bad note 'Q-4'\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/bad.GDM"));
}

TEST(ComposeProgram, WritesTheModuleOfAGoodScore) {
  const std::string dir = testing_support::MakeScratchDir("compose_program_good");
  const std::string text = Score("  C-4 .*63");
  std::ofstream(dir + "/good.score") << text;
  auto run = testing_support::RunProgram(std::string(DRAMOR_BINARY_DIR) + "/dramor-compose",
                                         {dir + "/good.score", dir + "/good.GDM"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The program must write the same bytes as the library call, so composing one score twice has to
  // give identical output.
  const auto expected = compose::ComposeScore(text);
  // Building the string from iterators keeps zero bytes, which a module contains.
  EXPECT_EQ(testing_support::ReadFile(dir + "/good.GDM"), std::string(expected.begin(), expected.end()));
}

TEST(ComposeProgram, WithoutTwoArgumentsPrintsUsage) {
  auto run = testing_support::RunProgram(std::string(DRAMOR_BINARY_DIR) + "/dramor-compose", {"only-one"});
  // A wrong command line exits with 2, which tells it apart from a faulty score's 1.
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("usage: dramor-compose [OPTIONS] SCORE OUT.GDM"), std::string::npos);
}

}  // namespace

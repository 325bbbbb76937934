// The show's spine on the virtual host: start-up order, waits, the exit screen.
#include <gtest/gtest.h>

#include "assets/font.h"
#include "pc/pc.h"
#include "hosts/virtual/virtual_host.h"
#include "run_program.h"
#include "screen/pages.h"
#include "scenes/exit_logo.h"
#include "program/random.h"
#include "scenes/exit_screen.h"
#include "show/sequence.h"
#include "show_output.h"

namespace {

using testing_support::EventOf;
using testing_support::LogoText;
using testing_support::RunProgram;

const std::string kRecorder = std::string(DRAMOR_BINARY_DIR) + "/dramor-record";

// Pins the shape of the eight rows: length, first column that is not a blank, no blank at the end.
// Row 1, {29, 26}, is thus 26 blanks and 3 drawn characters.
TEST(ExitLogo, FitsItsTable) {
  struct Row {
    std::size_t length, lead;
  };
  const Row rows[8] = {{29, 26}, {30, 27}, {47, 5}, {51, 2}, {47, 4}, {49, 0}, {44, 3}, {34, 26}};
  for (int i = 0; i < 8; ++i) {
    const std::string_view line = scenes::ExitLogo[i];
    EXPECT_EQ(line.size(), rows[i].length) << "line " << i + 1;
    EXPECT_EQ(line.find_first_not_of(' '), rows[i].lead) << "line " << i + 1;
    EXPECT_NE(line.back(), ' ') << "line " << i + 1;
    if (i < 7) {
      EXPECT_EQ(line.find_first_not_of(" _/\\|-=~"), std::string_view::npos) << "line " << i + 1;
    }
  }
  EXPECT_EQ(scenes::ExitLogo[7].size() - 26, 8u);  // the signature
}

TEST(Sequence, NosoundRunsToTheLogoInStartUpOrder) {
  const std::string dir = testing_support::MakeScratchDir("sequence");
  const auto r = RunProgram(kRecorder, {"--trace", dir + "/trace.txt", "nosound"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, LogoText());  // not a terminal: no clear sequence
  std::vector<std::string> events;
  for (const auto& line : testing_support::ReadLines(dir + "/trace.txt")) {
    const std::string e = EventOf(line);
    // Frame and KeyRead lines are dropped so that the fixed positions checked below count only the
    // remaining events.
    if (e.rfind("Frame ", 0) != 0 && e.rfind("KeyRead", 0) != 0) events.push_back(e);
  }
  // Nine is what a full run leaves at least: the seed, two mode changes, five scenes and the exit.
  // Stopping here also keeps end() - 3 below inside the vector.
  ASSERT_GE(events.size(), 9u);
  EXPECT_EQ(events[0].rfind("Seed ", 0), 0u);
  EXPECT_EQ(events[1], "SetVideoMode 19");
  EXPECT_EQ(events[2], "Scene TitleSequence");
  const std::vector<std::string> tail(events.end() - 3, events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"SetVideoMode 3", "Scene ExitToText", "Exit 0"}));
  std::vector<std::string> scenes;
  for (const auto& e : events) {
    if (e.rfind("Scene ", 0) == 0) scenes.push_back(e);
  }
  EXPECT_EQ(scenes,
            (std::vector<std::string>{"Scene TitleSequence", "Scene CurveScroller", "Scene PictureScene",
                                      "Scene EndScroller", "Scene ExitToText"}));
}

// The start time is given because Randomize seeds the generator from the clock, and the keys come
// at fixed virtual times, so both runs must agree byte for byte.
TEST(Sequence, SameCommandGivesTheSameTraceAndFrames) {
  std::string traces[2], frames[2];
  for (int run = 0; run < 2; ++run) {
    const std::string dir = testing_support::MakeScratchDir("determinism" + std::to_string(run));
    const auto r = RunProgram(
        kRecorder, {"--start", "08:15:30.50", "--keys", "40000:x,90000:esc", "--trace", dir + "/trace.txt",
                    "--frames", "0-2,500,1500-1502,4000", "--frames-dir", dir + "/f", "nosound"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    traces[run] = testing_support::ReadFile(dir + "/trace.txt");
    for (const char* f : {"000000", "000002", "000500", "001501", "004000"}) {
      frames[run] += testing_support::ReadFile(dir + "/f/" + f + ".raw");
    }
  }
  EXPECT_FALSE(traces[0].empty());
  EXPECT_EQ(traces[0], traces[1]);
  // Each string joins five of the eight frames asked for. The size is checked too, so that two
  // runs with missing or short files cannot pass just by being equal.
  EXPECT_EQ(frames[0].size(), 5u * 64768);
  EXPECT_EQ(frames[0], frames[1]);
}

TEST(Recorder, WrongOptionsGiveUsageAndExitCode2) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus", "nosound"},
                                               {"--start", "25:00:00.00", "nosound"},
                                               {"--keys", "5:f12", "nosound"},
                                               {"--frames", "1-x", "--frames-dir", "/tmp/x", "nosound"},
                                               {"--frames", "1"},
                                               {"--png", "nosound"},
                                               {"--trace"}}) {
    const auto r = RunProgram(kRecorder, args);
    EXPECT_EQ(r.exit_code, 2) << args[0];
    EXPECT_NE(r.err.find("usage: dramor-record"), std::string::npos) << args[0];
    EXPECT_EQ(r.out, "");
  }
}

// ---- WaitOrAbort inside a run ----

int16_t wait_ms = 0;
// Virtual time spent inside WaitOrAbort, or -1 if it did not return. This and wait_ms are globals
// because vhost::Run is given a function without arguments.
int64_t waited_ns = 0;

void GraphicsThenWait() {
  screen::AllocatePages();
  screen::SetVideoMode(pc::kGraphicsMode);
  const int64_t start = host::Now();
  scenes::WaitOrAbort(wait_ms);
  waited_ns = host::Now() - start;
}

struct WaitRun {
  int code;
  std::vector<std::string> events;
  std::string out;
};

// A key typed at virtual millisecond ms and held 50 ms, as the recorder's
// --keys types it.
vhost::KeyEvent Typed(int64_t ms, char character) {
  return {ms, 50, static_cast<uint8_t>(character), pc::ScanCodeFor(character)};
}

// waited_ns starts at -1 and keeps it when Esc ends the show inside the wait, as the last line of
// GraphicsThenWait is then not reached. The output capture is closed right after the run, since
// googletest allows only one at a time.
WaitRun RunWait(int16_t ms, const std::vector<vhost::KeyEvent>& keys) {
  vhost::Options o;
  o.keys = keys;
  wait_ms = ms;
  waited_ns = -1;
  testing::internal::CaptureStdout();
  WaitRun r;
  r.code = vhost::Run(o, &GraphicsThenWait);
  r.out = testing::internal::GetCapturedStdout();
  for (const auto& line : vhost::Trace()) r.events.push_back(line);
  return r;
}

TEST(WaitOrAbort, NothingForZeroOrNegativeCounts) {
  for (int16_t ms : {int16_t{0}, int16_t{-5}, int16_t{-32768}}) {
    // Esc is typed at time 0, yet it must be neither read nor obeyed. A waited_ns of 0 also proves
    // that the call returned, since an abort would leave -1.
    const WaitRun r = RunWait(ms, {Typed(0, pc::kKeyEsc)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(waited_ns, 0) << ms;
    for (const auto& e : r.events) EXPECT_EQ(e.find("KeyRead"), std::string::npos) << e;
  }
}

// Three keys typed at 2 ms queue up and are read at 2, 3 and 4 ms; the trace counts in
// microseconds. Reading them neither shortens nor stretches the wait of 30 ms, which is 30,000,000
// ns.
TEST(WaitOrAbort, OtherKeysAreConsumedAndTheWaitRunsItsLength) {
  const WaitRun r = RunWait(30, {Typed(2, 'a'), Typed(2, 'b'), Typed(2, 'c')});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(waited_ns, 30 * 1000000);
  std::vector<std::string> reads;
  for (const auto& e : r.events) {
    if (e.find("KeyRead") != std::string::npos) reads.push_back(e);
  }
  // Typed ahead, read one a millisecond step.
  EXPECT_EQ(reads, (std::vector<std::string>{"2000 KeyRead 97", "3000 KeyRead 98", "4000 KeyRead 99"}));
  EXPECT_EQ(r.out, "");
}

TEST(WaitOrAbort, EscEndsTheShowAtOnceWithTheLogo) {
  // Both keys come at 10 ms, but a millisecond step reads one key: 'a' goes first and Esc is seen
  // at 11 ms, hence 11000 in the last four lines.
  const WaitRun r = RunWait(1000, {Typed(10, 'a'), Typed(10, pc::kKeyEsc)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(waited_ns, -1);  // never returned
  EXPECT_EQ(r.out, LogoText());
  ASSERT_GE(r.events.size(), 4u);
  const std::vector<std::string> tail(r.events.end() - 4, r.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"11000 KeyRead 27", "11000 SetVideoMode 3",
                                            "11000 Scene ExitToText", "11000 Exit 0"}));
}

// ---- the random generator ----

void SeedAndDraw() { show::Randomize(); }

TEST(Random, SeedFromTheClockAndDraws) {
  vhost::Options o;
  o.start_time_of_day_ns = ((13 * 60 + 45) * 60 + 27) * 1000000000LL + 500000000;  // 13:45:27.50
  vhost::Run(o, &SeedAndDraw);
  // DOS shows 13:45:27.50 as 13:45:27.46 (the tick before the instant).
  const uint32_t seed = show::RandSeed;
  // The low word holds the hour in its high byte and the minute in its low byte, 13 * 256 + 45 =
  // 3373; the top byte of the seed holds the seconds.
  EXPECT_EQ(seed & 0xFFFF, 13u * 256 + 45);
  EXPECT_EQ(seed >> 16 >> 8, 27u);
  show::RandSeed = 0;
  // A draw first steps the state to state * 134775813 + 1, then returns state * n / 2^32. From 0
  // the state becomes 1, and 100 / 2^32 rounds down to 0; the next state is 134775814, which gives
  // 31 for n = 1000.
  EXPECT_EQ(show::Random(100), 0);  // state 1
  EXPECT_EQ(show::RandSeed, 1u);
  EXPECT_EQ(show::Random(1000), static_cast<uint16_t>((uint64_t{134775814} * 1000) >> 32));
  show::RandSeed = 0xFFFFFFFFu;
  // state * n / 2^32 stays below n for the largest state.
  for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{5}, uint16_t{65535}}) {
    show::RandSeed = 0xFFFFFFFFu - 1;  // next state: ...*134775813+1
    EXPECT_LT(show::Random(n), n);
  }
}

}  // namespace

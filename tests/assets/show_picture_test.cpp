// The whole show through the recorder, in both picture modes: the picture
// scene shows the same picture whether it comes from the program's own file
// or from a plain "pic.dat".
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/packed_data.h"
#include "pc_session.h"
#include "pcx_fixtures.h"
#include "pcx_encoder.h"
#include "run_program.h"

namespace {

using namespace assets_test;

const std::string kData = DRAMOR_SOURCE_DIR "/data/";
const std::string kRecorder = DRAMOR_BINARY_DIR "/dramor-record";

// The screen (pixels, then the 6-bit DAC) six seconds into the picture
// scene, in the middle of its ten-second hold; empty if the show failed.
std::vector<uint8_t> PictureOnScreen(const ScratchFolder& dir, const std::string& program,
                                     const std::string& recorder = kRecorder, std::string* err = nullptr) {
  std::vector<std::string> with_program;
  if (!program.empty()) with_program = {"--program", program};
  // A first run finds when the scene begins; the run is the same every time.
  std::vector<std::string> args = with_program;
  args.insert(args.end(), {"--trace", dir / "trace.txt", "nosound"});
  const auto first = testing_support::RunProgram(recorder, args, dir.path());
  EXPECT_EQ(first.exit_code, 0) << first.err;
  if (err != nullptr) *err = first.err;
  long long scene_us = -1;
  for (const std::string& line : testing_support::ReadLines(dir / "trace.txt"))
    if (line.find(" Scene PictureScene") != std::string::npos) scene_us = std::stoll(line);
  if (first.exit_code != 0 || scene_us < 0) return {};
  const long long frame = std::llround((scene_us + 6000000) * 25175000.0 / 359200.0 / 1e6);
  args = with_program;
  args.insert(args.end(), {"--frames", std::to_string(frame), "--frames-dir", dir.path(), "nosound"});
  const auto second = testing_support::RunProgram(recorder, args, dir.path());
  EXPECT_EQ(second.exit_code, 0) << second.err;
  char name[32];
  std::snprintf(name, sizeof name, "%06lld.raw", frame);
  return ReadBytes(dir / name);
}

// A picture file as the screen must show it: its pixels with the scene's
// 19 x 19 corner square of index 0, then its palette in 6 bits.
std::vector<uint8_t> AsShown(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> screen(64000 + 768);
  assets::DecodePcxPixels(file.data() + 128, file.size() - 128, screen.data());
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) screen[y * 320 + x] = 0;
  for (int i = 0; i < 768; ++i) screen[64000 + i] = file[file.size() - 768 + i] >> 2;
  return screen;
}

void CopyTexts(const ScratchFolder& dir) {
  for (const char* name : {"fnt.dat", "i01.das", "g01.das"})
    std::filesystem::copy_file(kData + name, dir / name);
}

const std::string kPacked = DRAMOR_BINARY_DIR "/dramor";

// A picture in the show's format that is not the shipped one.
void WriteOtherPicture(const std::string& path, uint8_t salt) {
  const std::vector<uint8_t> pixels = PatternPage(salt), palette = TestPalette(salt);
  WriteBytes(path, pcx::EncodeShowPicture(pixels.data(), palette.data()));
}

TEST(ShowPicture, PlainModeShowsPicDat) {
  ScratchFolder dir("show_plain");
  CopyTexts(dir);
  std::filesystem::copy_file(kData + "pic.dat", dir / "pic.dat");
  // A program file without the trailer: plain-file mode.
  WriteBytes(dir / "plain-program", std::vector<uint8_t>(4096, 0x90));
  const std::vector<uint8_t> shown = PictureOnScreen(dir, dir / "plain-program");
  ASSERT_EQ(shown.size(), 64768u);
  EXPECT_TRUE(shown == AsShown(ReadBytes(kData + "pic.dat")));
}

TEST(ShowPicture, PackedModeShowsThePictureInsideTheProgram) {
  if (!std::filesystem::exists(kPacked)) GTEST_SKIP() << "no packed program built (no SDL host)";
  ScratchFolder dir("show_packed");
  CopyTexts(dir);
  // A different pic.dat in the current folder, where a plain load would look
  // first: packed mode must not read it.
  WriteOtherPicture(dir / "pic.dat", 1);
  const std::vector<uint8_t> shown = PictureOnScreen(dir, kPacked);
  ASSERT_EQ(shown.size(), 64768u);
  EXPECT_TRUE(shown == AsShown(ReadBytes(kData + "pic.dat")));
  // The recorder's default program is the shipped one: it shows what the
  // window shows, not the current folder's pic.dat.
  EXPECT_TRUE(PictureOnScreen(dir, "") == shown);
  // And the decoy is what plain-file mode shows.
  WriteBytes(dir / "plain-program", std::vector<uint8_t>(4096, 0x90));
  EXPECT_TRUE(PictureOnScreen(dir, dir / "plain-program") == AsShown(ReadBytes(dir / "pic.dat")));
}

// The recorder's default program is the shipped dramor beside it, or in the
// games folder beside its own; without either it shows the pic.dat the show
// finds, and says so in one line.
struct Layout {
  const char* name;
  const char* dramor_at;  // relative to the folder above the recorder's; "" for none
  bool shows_shipped;
};
const Layout kLayouts[] = {
    {"Beside", "bin/dramor", true},
    {"InGames", "games/dramor", true},
    {"Nowhere", "", false},
};

class RecorderDefault : public testing::TestWithParam<Layout> {};

TEST_P(RecorderDefault, ShowsTheShippedPictureOrSaysWhichItShows) {
  if (!std::filesystem::exists(kPacked)) GTEST_SKIP() << "no packed program built (no SDL host)";
  const Layout& l = GetParam();
  ScratchFolder dir("recorder_default");
  CopyTexts(dir);
  WriteOtherPicture(dir / "pic.dat", 4);
  std::filesystem::create_directories(dir / "prefix/bin");
  std::filesystem::copy_file(kRecorder, dir / "prefix/bin/dramor-record");
  if (*l.dramor_at) {
    const std::string at = dir / ("prefix/" + std::string(l.dramor_at));
    std::filesystem::create_directories(std::filesystem::path(at).parent_path());
    std::filesystem::copy_file(kPacked, at);
  }
  std::string err;
  const std::vector<uint8_t> shown = PictureOnScreen(dir, "", dir / "prefix/bin/dramor-record", &err);
  ASSERT_EQ(shown.size(), 64768u);
  if (l.shows_shipped) {
    EXPECT_TRUE(shown == AsShown(ReadBytes(kData + "pic.dat")));
    EXPECT_EQ(err, "");
  } else {
    EXPECT_TRUE(shown == AsShown(ReadBytes(dir / "pic.dat")));
    EXPECT_EQ(err, "dramor-record: no dramor beside " + (dir / "prefix/bin") + ": the picture is " +
                       (dir / "pic.dat") + " (--program FILE takes a program's)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecorderDefault, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// A user's picture packed into a copy of the shipped program (which also
// carries the shipped picture in its section): the trailer at the end wins.
TEST(ShowPicture, RepackedShippedProgramShowsTheNewPicture) {
  if (!std::filesystem::exists(kPacked)) GTEST_SKIP() << "no packed program built (no SDL host)";
  ScratchFolder dir("show_repacked");
  CopyTexts(dir);
  WriteOtherPicture(dir / "mine.pcx", 3);
  const auto pack = testing_support::RunProgram(DRAMOR_BINARY_DIR "/dramor-pack",
                                                {dir / "mine", kPacked, dir / "mine.pcx"}, dir.path());
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_TRUE(PictureOnScreen(dir, dir / "mine") == AsShown(ReadBytes(dir / "mine.pcx")));
}

// What distributions and installers run on a program before they ship it:
// each drops the trailer at the file's end with the sections it removes.
struct Strip {
  const char* name;
  std::vector<std::string> args;
};
const Strip kStrips[] = {
    {"Plain", {}},  // cmake --install --strip, install -s
    {"DebugOnly", {"--strip-debug"}},
    {"Unneeded", {"--strip-unneeded"}},
    {"DhStrip", {"--remove-section=.comment", "--remove-section=.note", "--strip-unneeded"}},
    {"AllAndDebugLink", {"--strip-all", "--remove-section=.gnu_debuglink"}},
};

class StrippedProgram : public testing::TestWithParam<Strip> {};

TEST_P(StrippedProgram, ShowsItsOwnPictureNotTheFoldersPicDat) {
  if (!std::filesystem::exists(kPacked)) GTEST_SKIP() << "no packed program built (no SDL host)";
  ScratchFolder dir("show_stripped");
  CopyTexts(dir);
  WriteOtherPicture(dir / "pic.dat", 2);
  std::filesystem::copy_file(kPacked, dir / "dramor");
  std::vector<std::string> args = GetParam().args;
  args.push_back(dir / "dramor");
  const auto strip = testing_support::RunProgram("/usr/bin/strip", args, dir.path());
  ASSERT_EQ(strip.exit_code, 0) << strip.err;
  const std::vector<uint8_t> stripped = ReadBytes(dir / "dramor");
  ASSERT_LT(stripped.size(), std::filesystem::file_size(kPacked));
  const std::vector<uint8_t> shown = PictureOnScreen(dir, dir / "dramor");
  ASSERT_EQ(shown.size(), 64768u);
  EXPECT_TRUE(shown == AsShown(ReadBytes(kData + "pic.dat")));
}

INSTANTIATE_TEST_SUITE_P(Strips, StrippedProgram, testing::ValuesIn(kStrips),
                         [](const testing::TestParamInfo<Strip>& info) { return info.param.name; });

}  // namespace

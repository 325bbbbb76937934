// The whole show on the virtual PC, in both picture modes: the picture scene
// shows the same picture whether it comes from the program's own file or from
// a plain "pic.dat".
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/packed_data.h"
#include "pc_session.h"
#include "platform/host.h"
#include "platform/timing.h"
#include "platform/virtual/virtual_host.h"
#include "show/sequence.h"

namespace {

using namespace assets_test;

const std::string kData = DRAMOR_SOURCE_DIR "/data/";

struct Shown {
  int exit_code = -1;
  bool seen = false;
  pc::Picture picture;
};

// Runs the show with "nosound" and keeps the picture on screen six seconds
// into the picture scene, in the middle of its ten-second hold.
Shown RunShow(const std::string& program) {
  static int64_t scene_at;
  static Shown shown;
  scene_at = -1;
  shown = Shown();
  vhost::Options options;
  options.words = {"nosound"};
  options.program = program;
  options.keep_trace = false;
  options.on_trace = [](const std::string& line) {
    if (line.find(" Scene PictureScene") != std::string::npos) scene_at = std::stoll(line) * 1000;
  };
  options.frames_all = true;
  options.on_frame = [](uint64_t n, const pc::Picture& picture) {
    if (scene_at < 0 || shown.seen || pc::RetraceTime(n) < scene_at + 6000000000LL) return;
    shown.picture = picture;
    shown.seen = true;
  };
  testing::internal::CaptureStdout();
  shown.exit_code = vhost::Run(options, &show::Main);
  testing::internal::GetCapturedStdout();
  return shown;
}

// pic.dat as the screen must show it: pixels, with the scene's 19 x 19
// corner square of index 0, and the palette in 6 bits.
void ExpectShowsThePicture(const Shown& shown) {
  ASSERT_EQ(shown.exit_code, 0);
  ASSERT_TRUE(shown.seen);
  const std::vector<uint8_t> file = ReadBytes(kData + "pic.dat");
  std::vector<uint8_t> page(64000);
  assets::DecodePcxPixels(file.data() + 128, file.size() - 128, page.data());
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) page[y * 320 + x] = 0;
  EXPECT_TRUE(std::equal(page.begin(), page.end(), shown.picture.pixels));
  const uint8_t* palette = file.data() + file.size() - 768;
  for (int i = 0; i < 768; ++i) ASSERT_EQ(shown.picture.dac[i], palette[i] >> 2) << "byte " << i;
}

void CopyTexts(const ScratchFolder& dir) {
  for (const char* name : {"fnt.dat", "i01.das", "g01.das"})
    std::filesystem::copy_file(kData + name, dir / name);
}

TEST(WholeShow, PlainModeShowsPicDatFromTheCurrentFolder) {
  ScratchFolder dir("show_plain");
  CopyTexts(dir);
  std::filesystem::copy_file(kData + "pic.dat", dir / "pic.dat");
  // The test program carries no trailer: plain-file mode.
  ExpectShowsThePicture(RunShow(""));
  EXPECT_FALSE(assets::PackedData.PackedFound);
}

TEST(WholeShow, PackedModeShowsThePictureInsideTheProgram) {
  const std::string packed = DRAMOR_BINARY_DIR "/dramor";
  if (!std::filesystem::exists(packed)) GTEST_SKIP() << "no packed program built (no SDL host)";
  ScratchFolder dir("show_packed");
  CopyTexts(dir);  // and no pic.dat anywhere the show looks
  ExpectShowsThePicture(RunShow(packed));
  EXPECT_TRUE(assets::PackedData.PackedFound);
}

TEST(WholeShow, PlainModeWithoutPicDatStopsInThePictureScene) {
  ScratchFolder dir("show_no_picture");
  CopyTexts(dir);
  testing::internal::CaptureStderr();
  const Shown shown = RunShow("");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown.exit_code, 2);
  EXPECT_EQ(err, "Runtime error 2 at LoadPcxImage (pic.dat)\n");
}

}  // namespace

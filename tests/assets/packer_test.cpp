// The packer as a user runs it, and the show reading what it wrote.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/packed_data.h"
#include "assets/packed_trailer.h"
#include "assets/pcx_format.h"
#include "pc_session.h"
#include "pcx_encoder.h"
#include "pcx_fixtures.h"
#include "run_program.h"
#include "screen/pages.h"

namespace {

using namespace assets_test;
using assets::kPcxReadBytes;

const std::string kPacker = DRAMOR_BINARY_DIR "/dramor-pack";

// A real 320 x 200 PCX file with its proper header.
std::vector<uint8_t> ShowPicture(uint8_t salt) {
  const std::vector<uint8_t> pixels = PatternPage(salt), palette = TestPalette(salt);
  return pcx::EncodeShowPicture(pixels.data(), palette.data());
}

TEST(Packer, AppendsPicturesBehindTheTrailerAndTheShowFindsThem) {
  ScratchFolder dir("packer_roundtrip");
  std::vector<uint8_t> program(12345);
  // The bytes vary with their position, so a shifted, repeated or cut copy of the program would
  // fail the comparison below.
  for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 13);
  WriteBytes("program", program);
  WriteBytes("one.pcx", ShowPicture(1));
  WriteBytes("two.pcx", ShowPicture(2));
  const auto run = testing_support::RunProgram(
      kPacker, {dir / "packed", dir / "program", dir / "one.pcx", dir / "two.pcx"});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const std::vector<uint8_t> packed = ReadBytes("packed");
  const std::size_t one = ShowPicture(1).size(), two = ShowPicture(2).size();
  // The parts follow each other without padding: the program, the two pictures and the trailer of
  // 144 bytes.
  ASSERT_EQ(packed.size(), program.size() + one + two + 144);
  EXPECT_TRUE(std::equal(program.begin(), program.end(), packed.begin()));
  struct stat st;
  ASSERT_EQ(::stat("packed", &st), 0);
  // The packed file is still a program to be run, so it must come out executable.
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // The show reads it in packed mode; each picture decodes as its own file.
  Pages pages;
  static std::vector<uint8_t> first_page, first_dac, second_dac;
  const auto result = RunOnPc(
      [] {
        assets::OpenPackedData();
        // Set after OpenPackedData, which leaves the count at 0; the trailer supplies the
        // positions of the pictures but the caller states how many it will use.
        assets::PackedData.PackedCount = 2;
        assets::LoadPcxImage(1, screen::EffectPage, true);
        first_page.assign(screen::EffectPage, screen::EffectPage + screen::kPageBytes);
        first_dac = ReadDac();
        assets::LoadPcxImage(2, screen::EffectPage, true);
        second_dac = ReadDac();
      },
      dir / "packed");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(assets::PackedData.PackedFound);
  EXPECT_EQ(assets::PackedData.PackedOffsets[0], static_cast<int32_t>(program.size()));
  EXPECT_EQ(assets::PackedData.PackedOffsets[1], static_cast<int32_t>(program.size() + one));
  // The third offset is the end of picture two, from which its palette is located.
  EXPECT_EQ(assets::PackedData.PackedOffsets[2], static_cast<int32_t>(program.size() + one + two));
  EXPECT_EQ(first_page, PatternPage(1));
  EXPECT_EQ(pages.effect, PatternPage(2));
  const std::vector<uint8_t> p1 = TestPalette(1), p2 = TestPalette(2);
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(first_dac[i], p1[i] >> 2);
    ASSERT_EQ(second_dac[i], p2[i] >> 2);
  }
}

TEST(Packer, TheShowsOwnPictureLoadsTheSamePackedAndPlain) {
  ScratchFolder dir("packer_show_picture");
  const std::string picture = DRAMOR_SOURCE_DIR "/data/pic.dat";
  // These 777 equal bytes contain no trailer, so the same file serves as input for the packer and,
  // unpacked, as the program that makes the show fall back to plain files.
  WriteBytes("program", std::vector<uint8_t>(777, 0xCC));
  ASSERT_EQ(testing_support::RunProgram(kPacker, {dir / "packed", dir / "program", picture}).exit_code, 0);
  std::filesystem::copy_file(picture, dir / "pic.dat");
  Pages pages;
  static std::vector<uint8_t> dac;
  // One routine serves both runs. With the packed program the picture comes from its slot; with
  // the plain one the name set here opens the copy of pic.dat in the scratch folder.
  auto load = [] {
    assets::OpenPackedData();
    assets::PackedData.PackedCount = 1;
    assets::SetPackedName(1, "pic.dat");
    assets::LoadPcxImage(1, screen::EffectPage, true);
    dac = ReadDac();
  };
  ASSERT_EQ(RunOnPc(load, dir / "packed").exit_code, 0);
  ASSERT_TRUE(assets::PackedData.PackedFound);
  const std::vector<uint8_t> packed_page = pages.effect, packed_dac = dac;
  // Without this, the pixels of the packed run would still be on the page and the comparison would
  // pass even if the plain load wrote nothing.
  std::fill(pages.effect.begin(), pages.effect.end(), 0);
  ASSERT_EQ(RunOnPc(load, dir / "program").exit_code, 0);
  ASSERT_FALSE(assets::PackedData.PackedFound);
  EXPECT_EQ(pages.effect, packed_page);
  EXPECT_EQ(dac, packed_dac);
}

// A picture whose pixel data take exactly `bytes` bytes (64000 or more): no
// two neighbours alike, so there are no runs, and bytes - 64000 pixels of
// value 200, each of which takes a run of one (two bytes).
std::vector<uint8_t> PictureOfEncodedSize(std::size_t bytes) {
  const std::size_t costly = bytes - screen::kPageBytes;
  std::vector<uint8_t> pixels(screen::kPageBytes);
  // Odd pixels are 1 and even ones 200 or 2, so neighbours differ throughout. For 65536 bytes,
  // costly is 1536: that many even pixels are 200 and take two bytes, and the other 62464 take
  // one. There are 32000 even pixels, so sizes up to 96000 can be made.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 2 ? 1 : (i / 2 < costly ? 200 : 2);
  const std::vector<uint8_t> palette = TestPalette(0);
  std::vector<uint8_t> file = pcx::EncodeShowPicture(pixels.data(), palette.data());
  // The file is the 128-byte header, the pixel data, and 769 bytes for the palette with its marker
  // byte. A change in the encoder that broke the size calculation would be noticed here and not as
  // a puzzling result in the limit tests.
  EXPECT_EQ(file.size(), 128 + bytes + 769);
  return file;
}

struct RefusalCase {
  const char* what;
  std::vector<std::string> pictures;
  // When empty, just the exit code and the presence of some message are checked. Otherwise the
  // picture at fault has to be the last in the list, because the message is expected to name that
  // one.
  const char* reason = "";  // part of the message, after the file's name
};

TEST(Packer, RefusesWhatTheShowCouldNotRead) {
  ScratchFolder dir("packer_refusals");
  WriteBytes("program", std::vector<uint8_t>(100, 1));
  WriteBytes("good.pcx", ShowPicture(0));
  std::vector<uint8_t> wide = ShowPicture(0);
  wide[8] = 0x7F;  // x_max 383: not 320 wide
  WriteBytes("wide.pcx", wide);
  WriteBytes("tiny.pcx", std::vector<uint8_t>(200, 10));
  // Noise needs about 80000 bytes of pixel data; the show reads 65535.
  std::vector<uint8_t> noise_pixels(screen::kPageBytes);
  uint32_t state = 1;
  // About a quarter of evenly spread bytes are 192 or more and take two bytes, so 64000 pixels
  // grow by about 16000. The unsigned state wraps modulo 2^32, which makes the noise the same in
  // each run.
  for (uint8_t& p : noise_pixels) p = static_cast<uint8_t>((state = state * 134775813 + 1) >> 24);
  WriteBytes("noise.pcx", pcx::EncodeShowPicture(noise_pixels.data(), TestPalette(0).data()));
  WriteBytes("one-too-many.pcx", PictureOfEncodedSize(kPcxReadBytes + 1));
  std::vector<uint8_t> no_palette = ShowPicture(0);
  no_palette[no_palette.size() - 769] = 0;  // the 0Ch before the palette
  WriteBytes("no-palette.pcx", no_palette);
  // Pixel data that run out: the show would decode the palette as pixels.
  std::vector<uint8_t> cut = ShowPicture(0);
  // Keeps the header, the first 872 bytes of pixel data and the closing 769 bytes. Marker and
  // palette stay valid, so the missing pixels are the one thing wrong.
  cut.erase(cut.begin() + 1000, cut.end() - 769);
  WriteBytes("cut.pcx", cut);
  const RefusalCase cases[] = {
      {"25 pictures", std::vector<std::string>(25, dir / "good.pcx")},
      {"a picture of another size", {dir / "wide.pcx"}, "not a 320 x 200 PCX picture"},
      {"a file too short for a picture", {dir / "tiny.pcx"}, "too short"},
      {"a missing picture", {dir / "absent.pcx"}},
      {"noise", {dir / "good.pcx", dir / "noise.pcx"}, "more than the 65535 that the show reads"},
      {"one byte more than the show reads",
       {dir / "one-too-many.pcx"},
       "its pixel data take 65536 bytes, more than the 65535 that the show reads"},
      {"no 256-colour palette", {dir / "no-palette.pcx"}, "no 256-colour palette"},
      {"pixel data that end early", {dir / "cut.pcx"}, "pixel data end after"},
  };
  for (const RefusalCase& c : cases) {
    std::vector<std::string> args{dir / "packed", dir / "program"};
    args.insert(args.end(), c.pictures.begin(), c.pictures.end());
    const auto run = testing_support::RunProgram(kPacker, args);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_FALSE(run.err.empty()) << c.what;
    if (*c.reason) {
      // rfind with position 0 can match at the very start only, so this tests that the message
      // begins with the program's and the picture's name.
      EXPECT_EQ(run.err.rfind("dramor-pack: " + c.pictures.back() + ": ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    // A refusal must leave neither the output nor its temporary file, so that a failed run cannot
    // be mistaken for a finished one.
    EXPECT_FALSE(std::filesystem::exists(dir / "packed")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "packed.tmp")) << c.what;
  }
  // 24 pictures fit, and pixel data of exactly the 65535 bytes the show reads.
  WriteBytes("just-fits.pcx", PictureOfEncodedSize(kPcxReadBytes));
  const auto run = testing_support::RunProgram(kPacker, [&] {
    std::vector<std::string> args{dir / "packed", dir / "program"};
    // 23 ordinary pictures and the largest one make 24, so both limits are met exactly in one run.
    // One more picture, or one more byte of pixel data, is refused in the cases above.
    for (int i = 0; i < 23; ++i) args.push_back(dir / "good.pcx");
    args.push_back(dir / "just-fits.pcx");
    return args;
  }());
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

}  // namespace

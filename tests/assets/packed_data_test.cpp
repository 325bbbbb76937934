/*
 * Checks how PCX pictures are decoded and loaded, either from files of their own or from inside a
 * program file that ends in a trailer. OpenPackedData looks for that trailer and records in the
 * global PackedData whether it was found and where the pictures start; LoadPcxImage then uses this
 * state to choose its source, and fills a page and, on request, the colour registers. Opening
 * clears the picture count and the names, so the tests set them afterwards, within the same run.
 * The callbacks capture nothing, so values pass in and out of them through static variables.
 */
#include "assets/packed_data.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc_session.h"
#include "pcx_fixtures.h"
#include "screen/pages.h"

namespace {

using namespace assets_test;

// ---- The run-length code -------------------------------------------------------

struct DecodeCase {
  const char* what;
  std::vector<uint8_t> data;
  std::size_t written;
  // Most prefixes end with an 0xEE, the page's filler, to show that decoding stopped right after
  // the last expected pixel.
  std::vector<uint8_t> prefix;  // the page's first bytes after decoding
};

TEST(DecodePcxPixels, RunsAndSinglePixels) {
  // A byte of 192 or more holds a run length in its low six bits and takes its value from the next
  // byte. In {192, 5, 9} the run of 0 consumes the 5 and writes nothing, so 9 is the one pixel. A
  // pixel of 200 cannot stand alone, since it would be read as a length; it needs the run of one,
  // 193.
  std::vector<DecodeCase> cases = {
      {"192 is a run of 0 and takes the byte after it", {192, 5, 9}, 1, {9, 0xEE}},
      {"193, 200 writes one pixel of 200", {193, 200}, 1, {200, 0xEE}},
      {"bytes below 192 are single pixels", {0, 191, 12}, 3, {0, 191, 12, 0xEE}},
      {"a run byte at the very end has no value and is dropped", {5, 0xC3}, 1, {5, 0xEE}},
      {"no data leaves the page as it was", {}, 0, {0xEE, 0xEE}},
  };
  // 255 - 192 = 63 is the longest run, and the single byte 1 after it makes 64 pixels.
  DecodeCase long_run{"255, 7 writes 63 pixels of 7", {255, 7, 1}, 64, std::vector<uint8_t>(63, 7)};
  long_run.prefix.push_back(1);
  long_run.prefix.push_back(0xEE);
  cases.push_back(long_run);
  for (const DecodeCase& c : cases) {
    std::vector<uint8_t> page(screen::kPageBytes, 0xEE);
    // For the case without data the pointer may be null, as data() of an empty vector is allowed
    // to be; the size of 0 goes with it.
    EXPECT_EQ(assets::DecodePcxPixels(c.data.data(), c.data.size(), page.data()), c.written) << c.what;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), page.begin())) << c.what;
    // No expected pixel has the value 0xEE, so the bytes after the written part must all still be
    // filler.
    EXPECT_EQ(std::count(page.begin() + static_cast<long>(c.written), page.end(), 0xEE),
              static_cast<long>(screen::kPageBytes - c.written))
        << c.what;
  }
}

TEST(DecodePcxPixels, ARunCrossingThePagesEndIsCutThere) {
  // 1015 runs of 63 make 63945 pixels; one more run of 63 would reach 64008.
  std::vector<uint8_t> data;
  // The last run, i = 1015, starts at offset 63945 and has room for 55 of its 63 pixels. Values
  // are i modulo 256, so offset 63944 holds 246 from the run before and offsets 63945 to 63999
  // hold 247.
  for (int i = 0; i < 1016; ++i) {
    data.push_back(255);
    data.push_back(static_cast<uint8_t>(i));
  }
  data.push_back(42);                                   // beyond the page: never decoded
  std::vector<uint8_t> page(screen::kPageBytes, 0xEE);  // exactly one page
  EXPECT_EQ(assets::DecodePcxPixels(data.data(), data.size(), page.data()), screen::kPageBytes);
  EXPECT_EQ(page[63944], static_cast<uint8_t>(1014));
  EXPECT_EQ(page[63945], static_cast<uint8_t>(1015));
  EXPECT_EQ(page[63999], static_cast<uint8_t>(1015));
}

TEST(DecodePcxPixels, DataBeyondTheLastPixelAreIgnored) {
  std::vector<uint8_t> data(70000, 17);
  std::vector<uint8_t> page(screen::kPageBytes, 0);
  EXPECT_EQ(assets::DecodePcxPixels(data.data(), data.size(), page.data()), screen::kPageBytes);
  EXPECT_EQ(std::count(page.begin(), page.end(), 17), screen::kPageBytes);
}

// ---- Plain files -----------------------------------------------------------------

// Runs OpenPackedData on `program`, then `after` inside the same run.
RunResult RunAfterOpen(const std::string& program, void (*after)()) {
  // The lambda below captures nothing, so the callback reaches it through a static. It is assigned
  // in a separate statement because a static's initialiser runs on the first call only, and later
  // calls would keep the first test's callback.
  static void (*next)() = nullptr;
  next = after;
  return RunOnPc(
      [] {
        assets::OpenPackedData();
        // A null callback means the test needs just the state that OpenPackedData leaves behind.
        if (next) next();
      },
      program);
}

// The test program itself is a plain program: no trailer at its end.
void LoadPlainPicture1() {
  // This must come after OpenPackedData, which resets the count to 0 and blanks the names. With a
  // count of 0, index 1 would be ignored and nothing loaded.
  assets::PackedData.PackedCount = 1;
  assets::SetPackedName(1, "pic.dat");
  assets::LoadPcxImage(1, screen::EffectPage, true);
}

TEST(LoadPcxImage, PlainFileGivesPixelsAndPaletteShiftedTo6Bits) {
  ScratchFolder dir("pcx_plain");
  Pages pages;
  // Colour registers hold 6 bits per component while the file holds 8, so loading drops the low
  // two bits: 255 becomes 63, 3 becomes 0 and 4 becomes 1.
  const std::vector<uint8_t> pixels = PatternPage(3);
  std::vector<uint8_t> palette = TestPalette(0);
  palette[0] = 255;  // -> 63
  palette[1] = 3;    // -> 0
  palette[2] = 4;    // -> 1
  WriteBytes("pic.dat", PcxFile(EncodePage(pixels), palette));
  static std::vector<uint8_t> dac;
  ASSERT_EQ(RunAfterOpen("",
                         [] {
                           LoadPlainPicture1();
                           dac = ReadDac();
                         })
                .exit_code,
            0);
  EXPECT_FALSE(assets::PackedData.PackedFound);
  EXPECT_EQ(pages.effect, pixels);
  EXPECT_EQ(dac[0], 63);
  EXPECT_EQ(dac[1], 0);
  EXPECT_EQ(dac[2], 1);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], palette[i] >> 2) << "byte " << i;
}

TEST(LoadPcxImage, WithoutPaletteTheColourRegistersStayAndOnlyPixelDataIsRead) {
  ScratchFolder dir("pcx_no_palette");
  Pages pages;
  const std::vector<uint8_t> pixels = PatternPage(9);
  // A header of bytes that would decode as runs of 33 if it were read.
  WriteBytes("pic.dat", PcxFile(EncodePage(pixels), TestPalette(1), 0xE1));
  static std::vector<uint8_t> before, after;
  ASSERT_EQ(RunAfterOpen("",
                         [] {
                           // All registers get known values first, so a palette loaded against the
                           // request would show up as a difference between before and after.
                           for (int i = 0; i < 256; ++i)
                             screen::SetDacColor(static_cast<uint8_t>(i), 1, 2, 3);
                           before = ReadDac();
                           assets::PackedData.PackedCount = 1;
                           assets::SetPackedName(1, "pic.dat");
                           assets::LoadPcxImage(1, screen::EffectPage, false);
                           after = ReadDac();
                         })
                .exit_code,
            0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(pages.effect, pixels);
}

TEST(LoadPcxImage, AnIndexAbovePackedCountOpensNothing) {
  ScratchFolder dir("pcx_guard");
  Pages pages;
  std::fill(pages.effect.begin(), pages.effect.end(), 0x31);
  // Neither entry names a file that exists: opening one would stop the run.
  const auto result = RunAfterOpen("", [] {
    // Index 2 is above the count of 1 although its name is filled in: the count decides, not the
    // name.
    assets::PackedData.PackedCount = 1;
    assets::SetPackedName(1, "absent1.pcx");
    assets::SetPackedName(2, "absent2.pcx");
    assets::LoadPcxImage(2, screen::EffectPage, true);
    // The comparison has to be signed. Taken as unsigned, -1 would be a huge count and index 1
    // would open the absent file.
    assets::PackedData.PackedCount = -1;
    assets::LoadPcxImage(1, screen::EffectPage, true);
    // Below 1 no picture exists: ignored as well.
    assets::PackedData.PackedCount = 5;
    // Picture numbers start at 1 and entry n sits at array index n - 1, so 0 and -3 would reach in
    // front of the name table.
    assets::LoadPcxImage(0, screen::EffectPage, true);
    assets::LoadPcxImage(-3, screen::EffectPage, true);
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(std::count(pages.effect.begin(), pages.effect.end(), 0x31), screen::kPageBytes);
}

TEST(LoadPcxImage, AMissingPictureStopsWithRuntimeError2) {
  ScratchFolder dir("pcx_missing");
  Pages pages;
  const auto result = RunAfterOpen("", &LoadPlainPicture1);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "Runtime error 2 at LoadPcxImage (pic.dat)\n");
}

// Each case fixes both the exit code and how much of the page keeps its filler, so a failure must
// not leave a partly drawn page unnoticed.
struct TruncatedCase {
  const char* what;
  std::vector<uint8_t> file;
  bool set_palette;
  int exit_code;
  long untouched;  // page bytes left at their old value
};

TEST(LoadPcxImage, TruncatedPicturesEndInADefinedWay) {
  // A header and ten single pixels, then the file ends.
  std::vector<uint8_t> half(128, 0);
  Append(half, std::vector<uint8_t>(10, 5));
  // The palette is the file's last 768 bytes, so in a 500-byte file it would start at -268 and the
  // run ends with error 100. The page stays untouched there although pixel data follow the header,
  // which means the palette is read before any pixel is written. Without a palette, a short file
  // is no error: the page receives what is there, ten pixels in the fourth case.
  const TruncatedCase cases[] = {
      {"shorter than a palette: the palette read fails", std::vector<uint8_t>(500, 1), true, 100, 64000},
      {"shorter than a header, no palette: nothing to decode", std::vector<uint8_t>(100, 1), false, 0, 64000},
      {"header only, no palette", std::vector<uint8_t>(128, 0xC5), false, 0, 64000},
      {"data cut short: the rest of the page stays", half, false, 0, 64000 - 10},
      {"empty file, no palette", {}, false, 0, 64000},
  };
  ScratchFolder dir("pcx_truncated");
  for (const TruncatedCase& c : cases) {
    Pages pages;
    std::fill(pages.effect.begin(), pages.effect.end(), 0xAB);
    WriteBytes("pic.dat", c.file);
    // The captureless lambda reads this static. The assignment stands apart because an initialiser
    // would take effect in the first pass of the loop only.
    static bool set_palette;
    set_palette = c.set_palette;
    const auto result = RunAfterOpen("", [] {
      assets::PackedData.PackedCount = 1;
      assets::SetPackedName(1, "pic.dat");
      assets::LoadPcxImage(1, screen::EffectPage, set_palette);
    });
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    if (c.exit_code != 0) {
      EXPECT_EQ(result.err, "Runtime error 100 at LoadPcxImage (pic.dat)\n") << c.what;
    }
    EXPECT_EQ(std::count(pages.effect.begin(), pages.effect.end(), 0xAB), c.untouched) << c.what;
  }
}

TEST(SetPackedName, CutsNamesToTwelveCharacters) {
  // Names are stored with their length in byte 0 and the characters from byte 1, so entry 3 at
  // index 2 holds 12 and then the first twelve letters.
  assets::SetPackedName(3, "abcdefghijklmnop");
  EXPECT_EQ(assets::PackedData.PackedNames[2][0], 12);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&assets::PackedData.PackedNames[2][1]), 12), "abcdefghijkl");
  // A shorter name over a longer one must not leave old letters behind it: byte 8, just after the
  // seven characters, held an h and must now be 0.
  assets::SetPackedName(3, "pic.dat");
  EXPECT_EQ(assets::PackedData.PackedNames[2][0], 7);
  EXPECT_EQ(assets::PackedData.PackedNames[2][8], 0);
}

// ---- Packed program files ----------------------------------------------------------

// A program file: `lead` bytes of code, then the pictures, then the trailer.
struct PackedProgram {
  std::vector<uint8_t> bytes;
  // Holds one offset more than there are pictures: the start of each, then the end of the last.
  std::vector<int32_t> slots;
};

PackedProgram Pack(std::size_t lead, const std::vector<std::vector<uint8_t>>& pictures) {
  PackedProgram p;
  p.bytes.assign(lead, 0x90);
  for (const auto& picture : pictures) {
    p.slots.push_back(static_cast<int32_t>(p.bytes.size()));
    Append(p.bytes, picture);
  }
  // The closing slot is needed because a picture's palette is found by counting 768 bytes back
  // from the slot after it. For the last picture that is where the trailer begins.
  p.slots.push_back(static_cast<int32_t>(p.bytes.size()));
  Append(p.bytes, Trailer(p.slots));
  return p;
}

TEST(OpenPackedData, FindsTheTrailerAndClearsTheDirectory) {
  ScratchFolder dir("packed_open");
  const PackedProgram p = Pack(3000, {PcxFile(EncodePage(PatternPage(1)), TestPalette(1)),
                                      PcxFile(EncodePage(PatternPage(2)), TestPalette(2))});
  WriteBytes("program", p.bytes);
  // Stale values are planted first, since a directory that was empty already could not show that
  // opening clears it.
  assets::PackedData.PackedCount = 9;
  assets::SetPackedName(4, "stale.pcx");
  ASSERT_EQ(RunAfterOpen(dir / "program", nullptr).exit_code, 0);
  EXPECT_TRUE(assets::PackedData.PackedFound);
  EXPECT_EQ(assets::PackedData.PackedCount, 0);
  for (const auto& name : assets::PackedData.PackedNames)
    for (uint8_t b : name) ASSERT_EQ(b, 0);
  EXPECT_EQ(assets::PackedData.PackedOffsets[0], 3000);
  EXPECT_EQ(assets::PackedData.PackedOffsets[1], p.slots[1]);
  EXPECT_EQ(assets::PackedData.PackedOffsets[2], p.slots[2]);
  EXPECT_EQ(assets::PackedData.PackedOffsets[3], 0);
}

struct TrailerCase {
  const char* what;
  std::vector<uint8_t> tail;  // the end of the program file
  bool found;
};

TEST(OpenPackedData, AnythingButTheExactSignatureMeansPlainFiles) {
  std::string one_off = "(c) Quarnoth 1995 The Quarnoth File Packer";
  one_off[25] = 'X';
  // Removing the first 50 of 144 bytes leaves the signature complete at the end, so the file's
  // length is the sole reason to reject it.
  std::vector<uint8_t> short_packed = Trailer({0, 10});
  short_packed.erase(short_packed.begin(), short_packed.begin() + 50);  // 94 bytes, signature at its end
  // The signature is a length byte of 42 followed by 42 characters. The last case is 43 bytes that
  // all have the value 42: its length byte matches, but the text does not.
  const TrailerCase cases[] = {
      {"the exact trailer", Trailer({100, 200}), true},
      {"length byte 41", Trailer({100, 200}, 41), false},
      {"length byte 43", Trailer({100, 200}, 43), false},
      {"one character differs", Trailer({100, 200}, 42, one_off), false},
      {"a file shorter than the trailer, even ending in the signature", short_packed, false},
      {"an empty file", {}, false},
      {"a 43-byte file", std::vector<uint8_t>(43, 42), false},
  };
  ScratchFolder dir("packed_signatures");
  for (const TrailerCase& c : cases) {
    // The full 144-byte trailers get 300 bytes in front, as in a real program. The short tails
    // stand alone, because padding would make the file long enough to hold a trailer.
    std::vector<uint8_t> file = c.tail.size() >= 144 ? std::vector<uint8_t>(300, 7) : std::vector<uint8_t>();
    Append(file, c.tail);
    WriteBytes("program", file);
    // Cleared for each case, so that the 200 read from an earlier trailer cannot be taken for one
    // read now.
    std::memset(assets::PackedData.PackedOffsets, 0, sizeof assets::PackedData.PackedOffsets);
    const auto result = RunAfterOpen(dir / "program", nullptr);
    EXPECT_EQ(result.exit_code, 0) << c.what << ": " << result.err;
    EXPECT_EQ(assets::PackedData.PackedFound, c.found) << c.what;
    EXPECT_EQ(assets::PackedData.PackedOffsets[1], c.found ? 200 : 0) << c.what;
  }
}

TEST(OpenPackedData, AMissingProgramFileStopsWithRuntimeError2) {
  ScratchFolder dir("packed_no_program");
  const std::string program = dir / "no-such-program";
  const auto result = RunAfterOpen(program, nullptr);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "Runtime error 2 at OpenPackedData (" + program + ")\n");
}

void LoadPacked1() {
  // No name is set: in packed mode the picture is found through its slot.
  assets::PackedData.PackedCount = 1;
  assets::LoadPcxImage(1, screen::EffectPage, true);
}

TEST(LoadPcxImage, PackedPicturesDecodeAsTheirPlainFiles) {
  ScratchFolder dir("packed_load");
  Pages pages;
  const PackedProgram p = Pack(5000, {PcxFile(EncodePage(PatternPage(1)), TestPalette(10)),
                                      PcxFile(EncodePage(PatternPage(2)), TestPalette(20))});
  WriteBytes("program", p.bytes);
  static std::vector<uint8_t> dac1, dac2, page1;
  ASSERT_EQ(RunAfterOpen(dir / "program",
                         [] {
                           assets::PackedData.PackedCount = 2;
                           assets::LoadPcxImage(1, screen::EffectPage, true);
                           dac1 = ReadDac();
                           // The first page is copied during the run, because the second load goes
                           // to the same EffectPage and replaces it.
                           page1.assign(screen::EffectPage, screen::EffectPage + screen::kPageBytes);
                           assets::LoadPcxImage(2, screen::EffectPage, true);
                           dac2 = ReadDac();
                         })
                .exit_code,
            0);
  EXPECT_EQ(page1, PatternPage(1));
  EXPECT_EQ(pages.effect, PatternPage(2));
  const std::vector<uint8_t> pal1 = TestPalette(10), pal2 = TestPalette(20);
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(dac1[i], pal1[i] >> 2) << "byte " << i;
    ASSERT_EQ(dac2[i], pal2[i] >> 2) << "byte " << i;
  }
}

TEST(LoadPcxImage, PackedPaletteIsThe768BytesBeforeTheNextSlot) {
  ScratchFolder dir("packed_palette");
  Pages pages;
  // Picture 1 with its own palette, then 768 other bytes, then the slot 2.
  PackedProgram p;
  p.bytes.assign(400, 0);
  p.slots.push_back(400);
  Append(p.bytes, PcxFile(EncodePage(PatternPage(4)), TestPalette(0)));
  // These 768 bytes push slot 2 away from the picture's own palette, so the two possible palettes
  // differ. The pixels are unaffected, since decoding ends once the page is full.
  Append(p.bytes, TestPalette(77));
  p.slots.push_back(static_cast<int32_t>(p.bytes.size()));
  Append(p.bytes, Trailer(p.slots));
  WriteBytes("program", p.bytes);
  static std::vector<uint8_t> dac;
  ASSERT_EQ(RunAfterOpen(dir / "program",
                         [] {
                           LoadPacked1();
                           dac = ReadDac();
                         })
                .exit_code,
            0);
  const std::vector<uint8_t> there = TestPalette(77);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], there[i] >> 2) << "byte " << i;
  EXPECT_EQ(pages.effect, PatternPage(4));
}

struct SlotCase {
  const char* what;
  std::vector<int32_t> slots;  // slot 1 and slot 2
  bool set_palette;
  int exit_code;
  bool decoded;  // the page holds the picture
};

TEST(LoadPcxImage, BrokenSlotsEndInADefinedWay) {
  // The program: 1000 bytes, a picture at 1000, the trailer.
  const std::vector<uint8_t> picture = PcxFile(EncodePage(PatternPage(6)), TestPalette(3));
  const int32_t end = 1000 + static_cast<int32_t>(picture.size());
  // Pixel data start 128 bytes after slot 1, and the palette 768 bytes before slot 2. Slot 2 at
  // 900 gives position 132, inside the filler, which is readable; at 700 it gives -68, which fails
  // with error 100. Slot 1 at 0x7FFFFFF0 plus 128 exceeds a signed 32-bit value, and must count as
  // beyond the file, where nothing is decoded, rather than wrap to a negative position, which
  // would end in error 100.
  const SlotCase cases[] = {
      {"well-formed", {1000, end}, true, 0, true},
      {"slot 1 beyond the file, no palette: nothing decoded", {end + 5000, end + 9000}, false, 0, false},
      {"slot 2 beyond the file: the palette read fails", {1000, end + 9000}, true, 100, false},
      {"slot 2 before slot 1: the palette comes from before, the pixels from slot 1",
       {1000, 900},
       true,
       0,
       true},
      {"slot 2 below 768: the palette position is negative", {1000, 700}, true, 100, false},
      {"negative slot 1: the pixel position is negative", {-1000, end}, false, 100, false},
      {"slot 1 near the top of the 32-bit range", {0x7FFFFFF0, end}, false, 0, false},
  };
  ScratchFolder dir("packed_slots");
  for (const SlotCase& c : cases) {
    Pages pages;
    std::fill(pages.effect.begin(), pages.effect.end(), 0x5C);
    std::vector<uint8_t> file(1000, 0x11);
    Append(file, picture);
    Append(file, Trailer(c.slots));
    WriteBytes("program", file);
    static bool set_palette;
    set_palette = c.set_palette;
    const auto result = RunAfterOpen(dir / "program", [] {
      assets::PackedData.PackedCount = 1;
      assets::LoadPcxImage(1, screen::EffectPage, set_palette);
    });
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what << ": " << result.err;
    if (c.exit_code == 100) {
      EXPECT_EQ(result.err, "Runtime error 100 at LoadPcxImage (" + (dir / "program") + ")\n") << c.what;
    }
    if (c.decoded) {
      EXPECT_EQ(pages.effect, PatternPage(6)) << c.what;
    } else {
      // After a failed palette read the page must be whole as well, even where slot 1 points at a
      // good picture.
      EXPECT_EQ(std::count(pages.effect.begin(), pages.effect.end(), 0x5C), screen::kPageBytes) << c.what;
    }
  }
}

TEST(LoadPcxImage, PackedModeHasNoPicture25) {
  ScratchFolder dir("packed_25");
  Pages pages;
  std::vector<int32_t> slots(25, 0);
  std::vector<uint8_t> file(2000, 0);
  Append(file, Trailer(slots));
  WriteBytes("program", file);
  std::fill(pages.effect.begin(), pages.effect.end(), 0x5C);
  const auto result = RunAfterOpen(dir / "program", [] {
    // The count of 30 lets both numbers through the check against PackedCount, so what stops them
    // is the limit of packed mode itself. Picture 25 would need a slot 26 to locate its palette,
    // and the trailer here is built with 25.
    assets::PackedData.PackedCount = 30;
    assets::LoadPcxImage(25, screen::EffectPage, true);
    assets::LoadPcxImage(26, screen::EffectPage, true);
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(std::count(pages.effect.begin(), pages.effect.end(), 0x5C), screen::kPageBytes);
}

}  // namespace

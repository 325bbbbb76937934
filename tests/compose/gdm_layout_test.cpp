// The bytes of the written modules against the GDM layout that 2GDM writes
// and that libopenmpt's and libxmp's loaders read.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compose.h"
#include "gdm_writer.h"
#include "run_program.h"

namespace {

// Bounds-checked little-endian reads; a read past the end fails the reader.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& b, size_t pos = 0) : b_(b), pos_(pos) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  uint8_t U8() {
    if (pos_ >= b_.size()) {
      ok_ = false;
      return 0;
    }
    return b_[pos_++];
  }
  uint16_t U16() {
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  std::string Text(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(U8()));
    return s;
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_;
  bool ok_ = true;
};

struct Header {
  std::string magic, eof, magic2;
  uint8_t formatMajor, formatMinor;
  uint16_t trackerId;
  uint8_t pan[32];
  uint8_t masterVolume, tempo, bpm;
  uint16_t origin;
  uint32_t orderOffset, patternOffset, sampleHeaderOffset, sampleDataOffset;
  int orders, patterns, samples;
};

struct SampleHeader {
  uint32_t length, loopBegin, loopEnd;
  uint8_t flags, volume, pan;
  uint16_t rate;
};

std::optional<Header> ReadHeader(const std::vector<uint8_t>& b) {
  if (b.size() < compose::kGdmHeaderSize) return std::nullopt;
  Reader r(b);
  Header h;
  h.magic = r.Text(4);
  r.Text(64);  // title, musician
  h.eof = r.Text(3);
  h.magic2 = r.Text(4);
  h.formatMajor = r.U8();
  h.formatMinor = r.U8();
  h.trackerId = r.U16();
  r.U16();  // tracker version
  for (uint8_t& p : h.pan) p = r.U8();
  h.masterVolume = r.U8();
  h.tempo = r.U8();
  h.bpm = r.U8();
  h.origin = r.U16();
  h.orderOffset = r.U32();
  h.orders = r.U8() + 1;
  h.patternOffset = r.U32();
  h.patterns = r.U8() + 1;
  h.sampleHeaderOffset = r.U32();
  h.sampleDataOffset = r.U32();
  h.samples = r.U8() + 1;
  return h;
}

std::vector<SampleHeader> ReadSampleHeaders(const std::vector<uint8_t>& b, const Header& h) {
  std::vector<SampleHeader> out;
  Reader r(b, h.sampleHeaderOffset);
  for (int i = 0; i < h.samples; ++i) {
    r.Text(32 + 12 + 1);  // name, file name, EMS handle
    SampleHeader s;
    s.length = r.U32();
    s.loopBegin = r.U32();
    s.loopEnd = r.U32();
    s.flags = r.U8();
    s.rate = r.U16();
    s.volume = r.U8();
    s.pan = r.U8();
    out.push_back(s);
  }
  EXPECT_TRUE(r.ok());
  return out;
}

// Where each pattern starts, from the length words.
std::vector<size_t> PatternStarts(const std::vector<uint8_t>& b, const Header& h, size_t* end) {
  std::vector<size_t> starts;
  size_t pos = h.patternOffset;
  for (int p = 0; p < h.patterns; ++p) {
    starts.push_back(pos);
    Reader len(b, pos);
    pos += len.U16();
  }
  *end = pos;
  return starts;
}

std::vector<uint8_t> Shipped(const std::string& file) {
  std::string bytes = testing_support::ReadFile(std::string(DRAMOR_SOURCE_DIR) + "/data/" + file);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The sections follow one another with no gaps, as 2GDM writes them:
// header, orders, sample headers, patterns, sample data to the file's end.
void ExpectConverterLayout(const std::vector<uint8_t>& b, const Header& h) {
  EXPECT_EQ(h.orderOffset, compose::kGdmHeaderSize);
  EXPECT_EQ(h.sampleHeaderOffset, h.orderOffset + h.orders);
  EXPECT_EQ(h.patternOffset, h.sampleHeaderOffset + h.samples * compose::kGdmSampleHeaderSize);
  size_t patternsEnd = 0;
  PatternStarts(b, h, &patternsEnd);
  EXPECT_EQ(h.sampleDataOffset, patternsEnd);
  uint64_t sampleBytes = 0;
  for (const SampleHeader& s : ReadSampleHeaders(b, h)) sampleBytes += s.length;
  EXPECT_EQ(h.sampleDataOffset + sampleBytes, b.size());
}

class ShippedSong : public testing::TestWithParam<const char*> {};

TEST_P(ShippedSong, HeaderIsThatOfAConvertedS3m) {
  const auto b = Shipped(GetParam());
  auto h = ReadHeader(b);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->magic, "GDM\xFE");
  EXPECT_EQ(h->eof, "\x0D\x0A\x1A");
  EXPECT_EQ(h->magic2, "GMFS");
  EXPECT_EQ(h->formatMajor, 1);
  EXPECT_EQ(h->formatMinor, 0);
  EXPECT_EQ(h->trackerId, 0);
  EXPECT_EQ(h->origin, 3);
  // Full master volume: libopenmpt applies it and libxmp does not, so the songs
  // balance lives in the sample and cell volumes instead.
  EXPECT_EQ(h->masterVolume, 64);
  // Channels 0 to N-1 carry a pan position, every entry after them 255.
  int channels = 0;
  while (channels < 32 && h->pan[channels] != 255) {
    EXPECT_LE(h->pan[channels], 15);
    ++channels;
  }
  EXPECT_GE(channels, 1);
  for (int i = channels; i < 32; ++i) EXPECT_EQ(h->pan[i], 255) << "entry " << i;
  ExpectConverterLayout(b, *h);
  for (int i = 0; i < h->orders; ++i) EXPECT_LT(b[h->orderOffset + i], h->patterns) << "order " << i;
}

TEST_P(ShippedSong, SamplesAreEightBitWithVolumeAndNoPan) {
  const auto b = Shipped(GetParam());
  auto h = ReadHeader(b);
  ASSERT_TRUE(h);
  size_t data = h->sampleDataOffset;
  for (const SampleHeader& s : ReadSampleHeaders(b, *h)) {
    EXPECT_EQ(s.flags & ~0x01, 0x04);  // default volume only: 8-bit, mono, no pan
    EXPECT_LE(s.volume, 64);
    EXPECT_EQ(s.pan, 255);
    EXPECT_GT(s.length, 0u);
    if (s.flags & 0x01) {
      EXPECT_LT(s.loopBegin, s.length);
      EXPECT_EQ(s.loopEnd, s.length + 1);
    } else {
      EXPECT_EQ(s.loopBegin, 0u);
      EXPECT_EQ(s.loopEnd, 1u);
      // Unsigned data: a sample that stops fades to the middle value, 128.
      ASSERT_LE(data + s.length, b.size());
      EXPECT_NEAR(b[data + s.length - 1], 128, 2);
    }
    data += s.length;
  }
}

TEST_P(ShippedSong, PatternsHold64RowsOfCellsThatBothLoadersRead) {
  const auto b = Shipped(GetParam());
  auto h = ReadHeader(b);
  ASSERT_TRUE(h);
  int channels = 0;
  while (channels < 32 && h->pan[channels] != 255) ++channels;
  bool channel0Used = false;
  size_t end = 0;
  for (size_t start : PatternStarts(b, *h, &end)) {
    Reader r(b, start);
    const size_t length = r.U16();
    int rows = 0;
    while (r.ok() && r.pos() < start + length) {
      uint8_t c = r.U8();
      if (c == 0) {
        ++rows;
        continue;
      }
      ASSERT_LT(c & 0x1F, channels);
      ASSERT_EQ(c & 0x80, 0);
      if ((c & 0x1F) == 0) channel0Used = true;
      if (c & 0x20) {
        uint8_t note = r.U8();
        EXPECT_GE(note & 0x0F, 1);
        EXPECT_LE(note & 0x0F, 12);
        EXPECT_LE(note >> 4, 7);
        uint8_t ins = r.U8();
        EXPECT_GE(ins, 1);
        EXPECT_LE(ins, h->samples);
      }
      if (c & 0x40) {
        int effects = 0;
        uint8_t e;
        do {
          e = r.U8();
          uint8_t param = r.U8();
          const int effectChannel = e >> 6;
          // The first on effect channel 0; a second only as a set-volume on channel 1.
          EXPECT_EQ(effectChannel, effects);
          if (effects == 1) {
            EXPECT_EQ(e & 0x1F, 0x0C);
          }
          if ((e & 0x1F) == 0x0C) {
            EXPECT_LE(param, 64);
          } else if ((e & 0x1F) == 0x0D) {
            EXPECT_LT(param, 10);
          } else if ((e & 0x1F) == 0x0F) {
            EXPECT_LT(param, 0x20);
          }
          ++effects;
        } while ((e & 0x20) && effects < 3);
        EXPECT_LE(effects, 2);
      }
    }
    EXPECT_EQ(r.pos(), start + length) << "length word of the pattern at " << start;
    EXPECT_EQ(rows, 64) << "pattern at " << start;
    ASSERT_TRUE(r.ok());
  }
  EXPECT_TRUE(channel0Used);
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedSong, testing::Values("intro.GDM", "resten.GDM", "blaha.GDM"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// Two S3Ms converted by 2GDM 1.23 have the same layout as our modules.
TEST(ConverterLayout, MatchesRealWorldConversions) {
  const std::string dir = DRAMOR_REALWORLD_DIR "/gdm/";
  for (const char* file : {"LB2_7.GDM", "jupiter.gdm"}) {
    std::string bytes = testing_support::ReadFile(dir + file);
    if (bytes.empty()) GTEST_SKIP() << "no " << dir << file;
    std::vector<uint8_t> b(bytes.begin(), bytes.end());
    auto h = ReadHeader(b);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->origin, 3) << file;
    ExpectConverterLayout(b, *h);
    for (const SampleHeader& s : ReadSampleHeaders(b, *h)) {
      if (s.flags & 0x01) {
        EXPECT_LE(s.loopEnd, s.length + 1) << file;
      } else {
        EXPECT_LE(s.loopEnd, 1u) << file;
      }
    }
  }
}

// One row of known cells, byte for byte.
TEST(PatternBytes, NoteEffectAndVolumeOfOneRow) {
  const std::string score =
      "pan 7 8\n"
      "instrument beep\n  decay 50\nend\n"
      "track a beep\n  A#3/k2 .*63\nend\n"
      "track b beep\n  C-4/a37/v20 ./v9 .*62\nend\n"
      "pattern p a b\norder p\n";
  const auto b = compose::ComposeScore(score);
  auto h = ReadHeader(b);
  ASSERT_TRUE(h);
  const std::vector<uint8_t> expected = {
      2 + 5 + 7 + 1 + 3 + 1 + 62,
      0,  // length word, counting itself
      0x60,
      0x3B,
      0x01,
      0x0E,
      0xC2,  // ch 0: A#3 (octave 3, semitone 10 + 1), sample 1, cut at tick 2
      0x61,
      0x41,
      0x01,
      0x30,
      0x37,  // ch 1: C-4, arpeggio 37 with another effect to follow
      0x4C,
      20,    //       set volume 20 on effect channel 1
      0x00,  // end of row 0
      0x41,
      0x0C,
      9,  // row 1, ch 1: a volume alone goes on effect channel 0
      0x00};
  ASSERT_GE(b.size(), h->patternOffset + expected.size());
  EXPECT_EQ(
      std::vector<uint8_t>(b.begin() + h->patternOffset, b.begin() + h->patternOffset + expected.size()),
      expected);
}

}  // namespace

// The bytes of the written modules against the GDM layout that 2GDM writes
// and that libopenmpt's and libxmp's loaders read.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compose.h"
#include "music/gdm_format.h"
#include "run_program.h"

namespace {

using music::GdmHeader;
using music::GdmSampleHeader;

// A structure of gdm_format.h at a place in the file; none past its end.
template <typename T>
std::optional<T> ReadAt(const std::vector<uint8_t>& b, size_t at) {
  if (at > b.size() || b.size() - at < sizeof(T)) return std::nullopt;
  T t;
  std::memcpy(&t, b.data() + at, sizeof t);
  return t;
}

std::optional<GdmHeader> ReadHeader(const std::vector<uint8_t>& b) { return ReadAt<GdmHeader>(b, 0); }

uint32_t U32(const assets::Le32& v) { return static_cast<uint32_t>(v.get()); }
int Orders(const GdmHeader& h) { return h.last_order + 1; }
int Patterns(const GdmHeader& h) { return h.last_pattern + 1; }
int Samples(const GdmHeader& h) { return h.last_sample + 1; }

std::vector<GdmSampleHeader> ReadSampleHeaders(const std::vector<uint8_t>& b, const GdmHeader& h) {
  std::vector<GdmSampleHeader> out;
  for (int i = 0; i < Samples(h); ++i) {
    auto s = ReadAt<GdmSampleHeader>(b, U32(h.sample_header_offset) + i * sizeof(GdmSampleHeader));
    EXPECT_TRUE(s) << "sample header " << i << " past the end";
    if (!s) break;
    out.push_back(*s);
  }
  return out;
}

// The pattern stream, byte by byte; a read past the end fails the cursor.
class Cursor {
 public:
  Cursor(const std::vector<uint8_t>& b, size_t pos) : b_(b), pos_(pos) {}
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
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_;
  bool ok_ = true;
};

// Where each pattern starts, from the length words.
std::vector<size_t> PatternStarts(const std::vector<uint8_t>& b, const GdmHeader& h, size_t* end) {
  std::vector<size_t> starts;
  size_t pos = U32(h.pattern_offset);
  for (int p = 0; p < Patterns(h); ++p) {
    starts.push_back(pos);
    Cursor len(b, pos);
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
void ExpectConverterLayout(const std::vector<uint8_t>& b, const GdmHeader& h) {
  EXPECT_EQ(U32(h.order_offset), 157u);
  EXPECT_EQ(U32(h.sample_header_offset), U32(h.order_offset) + Orders(h));
  EXPECT_EQ(U32(h.pattern_offset), U32(h.sample_header_offset) + Samples(h) * 62u);
  size_t patternsEnd = 0;
  PatternStarts(b, h, &patternsEnd);
  EXPECT_EQ(U32(h.sample_data_offset), patternsEnd);
  uint64_t sampleBytes = 0;
  for (const GdmSampleHeader& s : ReadSampleHeaders(b, h)) sampleBytes += U32(s.length);
  EXPECT_EQ(U32(h.sample_data_offset) + sampleBytes, b.size());
}

class ShippedSong : public testing::TestWithParam<const char*> {};

TEST_P(ShippedSong, HeaderIsThatOfAConvertedS3m) {
  const auto b = Shipped(GetParam());
  auto h = ReadHeader(b);
  ASSERT_TRUE(h);
  EXPECT_EQ(std::string(h->magic, 4), "GDM\xFE");
  EXPECT_EQ(std::string(h->end_of_text, 3), "\x0D\x0A\x1A");
  EXPECT_EQ(std::string(h->format_magic, 4), "GMFS");
  EXPECT_EQ(h->format_major, 1);
  EXPECT_EQ(h->format_minor, 0);
  EXPECT_EQ(h->tracker_id.get(), 0);
  EXPECT_EQ(h->origin.get(), 3);
  // Full master volume: libopenmpt applies it and libxmp does not, so the songs
  // balance lives in the sample and cell volumes instead.
  EXPECT_EQ(h->master_volume, 64);
  // Channels 0 to N-1 carry a pan position, every entry after them 255.
  int channels = 0;
  while (channels < 32 && h->pan_map[channels] != 255) {
    EXPECT_LE(h->pan_map[channels], 15);
    ++channels;
  }
  EXPECT_GE(channels, 1);
  for (int i = channels; i < 32; ++i) EXPECT_EQ(h->pan_map[i], 255) << "entry " << i;
  ExpectConverterLayout(b, *h);
  for (int i = 0; i < Orders(*h); ++i) EXPECT_LT(b[U32(h->order_offset) + i], Patterns(*h)) << "order " << i;
}

TEST_P(ShippedSong, SamplesAreEightBitWithVolumeAndNoPan) {
  const auto b = Shipped(GetParam());
  auto h = ReadHeader(b);
  ASSERT_TRUE(h);
  size_t data = U32(h->sample_data_offset);
  for (const GdmSampleHeader& s : ReadSampleHeaders(b, *h)) {
    const uint32_t length = U32(s.length);
    EXPECT_EQ(s.flags & ~0x01, 0x04);  // default volume only: 8-bit, mono, no pan
    EXPECT_LE(s.volume, 64);
    EXPECT_EQ(s.pan, 255);
    EXPECT_GT(length, 0u);
    if (s.flags & 0x01) {
      EXPECT_LT(U32(s.loop_begin), length);
      EXPECT_EQ(U32(s.loop_end), length + 1);
    } else {
      EXPECT_EQ(U32(s.loop_begin), 0u);
      EXPECT_EQ(U32(s.loop_end), 1u);
      // Unsigned data: a sample that stops fades to the middle value, 128.
      ASSERT_LE(data + length, b.size());
      EXPECT_NEAR(b[data + length - 1], 128, 2);
    }
    data += length;
  }
}

TEST_P(ShippedSong, PatternsHold64RowsOfCellsThatBothLoadersRead) {
  const auto b = Shipped(GetParam());
  auto h = ReadHeader(b);
  ASSERT_TRUE(h);
  int channels = 0;
  while (channels < 32 && h->pan_map[channels] != 255) ++channels;
  bool channel0Used = false;
  size_t end = 0;
  for (size_t start : PatternStarts(b, *h, &end)) {
    Cursor r(b, start);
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
        EXPECT_LE(ins, Samples(*h));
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
    EXPECT_EQ(h->origin.get(), 3) << file;
    ExpectConverterLayout(b, *h);
    for (const GdmSampleHeader& s : ReadSampleHeaders(b, *h)) {
      if (s.flags & 0x01) {
        EXPECT_LE(U32(s.loop_end), U32(s.length) + 1) << file;
      } else {
        EXPECT_LE(U32(s.loop_end), 1u) << file;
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
  const size_t patterns = U32(h->pattern_offset);
  ASSERT_GE(b.size(), patterns + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + patterns, b.begin() + patterns + expected.size()), expected);
}

}  // namespace

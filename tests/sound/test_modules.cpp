/*
 * Builds complete IT modules in memory, so a test knows exactly which samples and notes it plays.
 * WriteIt lays out the header, orders, offset tables, sample headers, packed patterns and sample
 * data in that order, going back to fill in offsets and lengths once they are known. The tone,
 * noise and busy modules differ only in the TestSong they hand to it.
 */
#include "test_modules.h"

#include <cmath>
#include <numbers>
#include <random>

namespace soundtest {
namespace {

constexpr int kMiddleNote = 60;  // C-5: plays at the sample's rate

// IT numbers are little-endian. The bytes must already exist in b, since these helpers overwrite
// and never grow it.
void Put16(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Tag(std::vector<uint8_t>& b, std::size_t at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(tag[i]);
}

}  // namespace

// Performs no range checks: sample numbers, channels and orders must fit the song, and the counts
// must fit their 16-bit fields.
std::vector<uint8_t> WriteIt(const TestSong& song) {
  const std::size_t samples = song.samples.size(), patterns = song.patterns.size();
  std::vector<uint8_t> b(192, 0);
  Tag(b, 0, "IMPM");
  Put16(b, 32, static_cast<uint32_t>(song.orders.size() + 1));  // with the end mark
  Put16(b, 36, static_cast<uint32_t>(samples));
  Put16(b, 38, static_cast<uint32_t>(patterns));
  Put16(b, 40, 0x0214);
  Put16(b, 42, 0x0214);
  // Stereo mixing, samples without instruments, linear slides: a note's
  // rate is then exactly its sample's rate, so steps are whole numbers.
  Put16(b, 44, 1 | 8);
  b[48] = 128;  // global volume
  b[49] = 48;   // mixing volume
  b[50] = 6;    // speed
  b[51] = 125;  // tempo
  b[52] = 128;  // separation
  for (int c = 0; c < 64; ++c) {
    b[64 + c] = c < song.channels ? 32 : 32 | 128;  // centre, or off
    b[128 + c] = 64;
  }
  b.insert(b.end(), song.orders.begin(), song.orders.end());
  b.push_back(255);
  // Both offset tables are reserved as zeros here, because the positions they hold are known only
  // as each header or pattern is appended.
  const std::size_t sample_offsets = b.size();
  const std::size_t pattern_offsets = sample_offsets + 4 * samples;
  b.resize(pattern_offsets + 4 * patterns, 0);

  // Sample data comes after the patterns, so each header's position is kept to fill in its data
  // offset at the end.
  std::vector<std::size_t> headers;
  for (std::size_t i = 0; i < samples; ++i) {
    const std::size_t at = b.size();
    Put32(b, sample_offsets + 4 * i, static_cast<uint32_t>(at));
    headers.push_back(at);
    b.resize(at + 80, 0);
    const TestSample& s = song.samples[i];
    Tag(b, at, "IMPS");
    b[at + 17] = 64;
    b[at + 18] = static_cast<uint8_t>(1 | 2 | (s.loop ? 16 : 0));  // present, 16-bit, loop
    b[at + 19] = 64;
    b[at + 46] = 1;  // signed
    // Length and loop end are counted in sample frames, not bytes; the loop start stays 0, so the
    // loop covers the whole sample.
    Put32(b, at + 48, static_cast<uint32_t>(s.data.size()));
    Put32(b, at + 56, static_cast<uint32_t>(s.data.size()));
    Put32(b, at + 60, s.rate);
  }
  for (std::size_t p = 0; p < patterns; ++p) {
    const std::size_t at = b.size();
    Put32(b, pattern_offsets + 4 * p, static_cast<uint32_t>(at));
    b.resize(at + 8, 0);
    Put16(b, at + 2, 64);
    for (int row = 0; row < 64; ++row) {
      // Notes may be listed in any order, as the whole list is searched for each row. A note
      // outside rows 0 to 63 is dropped.
      for (const TestNote& n : song.patterns[p]) {
        if (n.row != row) continue;
        // Channels are stored from 1, and the high bit announces a mask byte: channel 0 becomes
        // 129.
        b.push_back(static_cast<uint8_t>((n.channel + 1) | 128));
        b.push_back(1 | 2);  // note and sample follow
        b.push_back(static_cast<uint8_t>(kMiddleNote + n.semitones));
        b.push_back(static_cast<uint8_t>(n.sample));
      }
      // A zero byte ends the row, even an empty one.
      b.push_back(0);
    }
    // The packed length leaves out the 8-byte pattern header and must fit 16 bits. With 64
    // channels full on all rows it is 64 * (64 * 4 + 1) = 16448.
    Put16(b, at, static_cast<uint32_t>(b.size() - at - 8));
  }
  for (std::size_t i = 0; i < samples; ++i) {
    Put32(b, headers[i] + 72, static_cast<uint32_t>(b.size()));
    for (const int16_t v : song.samples[i].data) {
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
  }
  return b;
}

std::vector<uint8_t> ToneModule(int period, int peak) {
  TestSample s;
  // Exactly one period is stored, so the loop joins without a click. A period of 64 gives about
  // 689 Hz.
  for (int i = 0; i < period; ++i)
    s.data.push_back(static_cast<int16_t>(std::lround(peak * std::sin(2 * std::numbers::pi * i / period))));
  return WriteIt({1, {s}, {{{0, 0}}}, {0}});
}

std::vector<uint8_t> NoiseModule() {
  // The fixed seed makes every call return the same noise, which lets tests compare two engines
  // sample by sample.
  std::mt19937 random(1999);
  std::uniform_int_distribution<int> value(-20000, 20000);
  TestSample s;
  for (int i = 0; i < 44100; ++i) s.data.push_back(static_cast<int16_t>(value(random)));
  return WriteIt({1, {s}, {{{0, 0}}}, {0}});
}

std::vector<uint8_t> BusyModule(int channels) {
  TestSong song;
  song.channels = channels;
  TestSample s;
  // Whole numbers of cycles, 7 and 23 in 4410 frames, keep the loop seamless; at 44100 Hz they are
  // 70 and 230 Hz.
  for (int i = 0; i < 4410; ++i)
    s.data.push_back(static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * i / 4410.0 * 7) +
                                          4000 * std::sin(2 * std::numbers::pi * i / 4410.0 * 23)));
  song.samples = {s};
  std::vector<TestNote> pattern;
  // Pitches spread over -12 to 11 semitones: row 3, channel 2 gives 29 % 24 - 12 = -7.
  for (int row = 0; row < 64; ++row)
    for (int c = 0; c < channels; ++c) pattern.push_back({row, c, (row * 5 + c * 7) % 24 - 12});
  song.patterns = {pattern};
  song.orders = {0};
  return WriteIt(song);
}

}  // namespace soundtest

#include "gdm_writer.h"

#include <string>

#include "synth.h"

namespace compose {
namespace {

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Bytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void PatchU16(size_t at, uint16_t v) {
    bytes_[at] = v & 0xFF;
    bytes_[at + 1] = v >> 8;
  }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Channel byte flags and effect byte fields of the pattern stream.
constexpr uint8_t kHasNote = 0x20;
constexpr uint8_t kHasEffects = 0x40;
constexpr uint8_t kMoreEffects = 0x20;
constexpr uint8_t kEffectChannel1 = 0x40;
constexpr uint8_t kSetVolume = 0x0C;

constexpr uint8_t kSampleLoop = 0x01;
constexpr uint8_t kSampleHasVolume = 0x04;
constexpr uint16_t kOriginS3m = 3;

}  // namespace

std::vector<uint8_t> EncodePattern(const Pattern& pattern) {
  ByteWriter w;
  w.U16(0);
  for (const auto& row : pattern.cells) {
    for (size_t ch = 0; ch < row.size(); ++ch) {
      const Cell& c = row[ch];
      bool effects = c.hasEffect || c.hasVolume;
      if (!c.hasNote && !effects) continue;
      w.U8(static_cast<uint8_t>(ch | (c.hasNote ? kHasNote : 0) | (effects ? kHasEffects : 0)));
      if (c.hasNote) {
        w.U8(static_cast<uint8_t>((c.octave << 4) | (c.semitone + 1)));
        w.U8(c.instrument);
      }
      // The effect goes on effect channel 0; a volume beside it on channel 1.
      if (c.hasEffect) {
        w.U8(static_cast<uint8_t>(c.effect.command | (c.hasVolume ? kMoreEffects : 0)));
        w.U8(c.effect.param);
        if (c.hasVolume) {
          w.U8(kSetVolume | kEffectChannel1);
          w.U8(c.volume);
        }
      } else if (c.hasVolume) {
        w.U8(kSetVolume);
        w.U8(c.volume);
      }
    }
    w.U8(0);
  }
  if (w.Size() > 0xFFFF) throw ScoreError(0, "pattern '" + pattern.name + "' does not fit in 64 KiB");
  // The length word counts its own two bytes.
  w.PatchU16(0, static_cast<uint16_t>(w.Size()));
  return w.Take();
}

std::vector<uint8_t> WriteGdm(const Song& song) {
  if (song.orders.empty() || song.orders.size() > 256) throw ScoreError(0, "a module holds 1 to 256 orders");
  if (song.patterns.empty() || song.patterns.size() > 256)
    throw ScoreError(0, "a module holds 1 to 256 patterns");
  if (song.instruments.empty() || song.instruments.size() > 255)
    throw ScoreError(0, "a module holds 1 to 255 samples");
  if (song.pan.empty() || song.pan.size() > kMaxChannels)
    throw ScoreError(0, "a module holds 1 to 32 channels");

  std::vector<SampleData> samples;
  for (const Instrument& ins : song.instruments) samples.push_back(Synthesise(ins));

  ByteWriter w;
  w.Text("GDM\xFE", 4);
  w.Text(song.title, 32);
  w.Text(song.musician, 32);
  w.Text("\x0D\x0A\x1A", 3);
  w.Text("GMFS", 4);
  w.U8(1);  // format version 1.0, the only one there is
  w.U8(0);
  w.U16(0);  // tracker id 0 = 2GDM; its version 1.23, whose layout this follows
  w.U8(1);
  w.U8(23);
  for (size_t i = 0; i < kMaxChannels; ++i) w.U8(i < song.pan.size() ? song.pan[i] : 255);
  w.U8(static_cast<uint8_t>(song.masterVolume));
  w.U8(static_cast<uint8_t>(song.speed));
  w.U8(static_cast<uint8_t>(song.bpm));
  w.U16(kOriginS3m);
  const size_t orderOffsetAt = w.Size();
  w.U32(0);
  w.U8(static_cast<uint8_t>(song.orders.size() - 1));
  const size_t patternOffsetAt = w.Size();
  w.U32(0);
  w.U8(static_cast<uint8_t>(song.patterns.size() - 1));
  const size_t sampleHeaderOffsetAt = w.Size();
  w.U32(0);
  const size_t sampleDataOffsetAt = w.Size();
  w.U32(0);
  w.U8(static_cast<uint8_t>(song.instruments.size() - 1));
  // No song message, scrolly script or text graphic.
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U16(0);
  w.U32(0);
  w.U16(0);
  if (w.Size() != kGdmHeaderSize) throw ScoreError(0, "internal: header size " + std::to_string(w.Size()));

  w.PatchU32(orderOffsetAt, static_cast<uint32_t>(w.Size()));
  for (uint8_t o : song.orders) w.U8(o);

  w.PatchU32(sampleHeaderOffsetAt, static_cast<uint32_t>(w.Size()));
  for (size_t i = 0; i < samples.size(); ++i) {
    const Instrument& ins = song.instruments[i];
    const SampleData& s = samples[i];
    const uint32_t length = static_cast<uint32_t>(s.pcm.size());
    w.Text(ins.name, 32);
    w.Text("", 12);  // file name
    w.U8(0);         // EMS handle, filled in by the player
    w.U32(length);
    if (s.loopStart >= 0) {
      // The converter stores a loop end one past the last sample, so a loop
      // to the sample's end is length + 1.
      w.U32(static_cast<uint32_t>(s.loopStart));
      w.U32(length + 1);
      w.U8(kSampleLoop | kSampleHasVolume);
    } else {
      w.U32(0);
      w.U32(1);
      w.U8(kSampleHasVolume);
    }
    w.U16(PlaybackRate(ins));
    w.U8(static_cast<uint8_t>(ins.volume));
    w.U8(255);  // no default pan: the channel's own pan holds
  }

  w.PatchU32(patternOffsetAt, static_cast<uint32_t>(w.Size()));
  for (const Pattern& p : song.patterns) w.Bytes(EncodePattern(p));

  w.PatchU32(sampleDataOffsetAt, static_cast<uint32_t>(w.Size()));
  for (const SampleData& s : samples) w.Bytes(s.pcm);
  return w.Take();
}

}  // namespace compose

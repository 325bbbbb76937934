#include "gdm_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "music/gdm_format.h"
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
  void Bytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  // The structures of gdm_format.h hold bytes only, so their memory is their file layout.
  template <typename T>
  void Struct(const T& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    bytes_.insert(bytes_.end(), p, p + sizeof s);
  }
  template <typename T>
  void PatchStruct(size_t at, const T& s) {
    std::memcpy(bytes_.data() + at, &s, sizeof s);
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

// A text field keeps what fits; the rest stays zero.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::copy_n(text.begin(), std::min(text.size(), N), field);
}

template <size_t N>
void SetMagic(char (&field)[N], const char (&magic)[N]) {
  std::copy_n(magic, N, field);
}

music::GdmHeader Header(const Song& song) {
  music::GdmHeader h{};
  SetMagic(h.magic, music::kGdmMagic);
  SetText(h.title, song.title);
  SetText(h.musician, song.musician);
  SetMagic(h.end_of_text, music::kGdmEndOfText);
  SetMagic(h.format_magic, music::kGdmFormatMagic);
  h.format_major = 1;
  h.format_minor = 0;
  // Tracker id 0 = 2GDM; its version 1.23, whose layout this follows.
  h.tracker_id.set(0);
  h.tracker_major = 1;
  h.tracker_minor = 23;
  for (size_t i = 0; i < kMaxChannels; ++i)
    h.pan_map[i] = i < song.pan.size() ? song.pan[i] : music::kGdmUnusedChannel;
  h.master_volume = static_cast<uint8_t>(song.masterVolume);
  h.tempo = static_cast<uint8_t>(song.speed);
  h.bpm = static_cast<uint8_t>(song.bpm);
  h.origin.set(music::kGdmOriginS3m);
  h.last_order = static_cast<uint8_t>(song.orders.size() - 1);
  h.last_pattern = static_cast<uint8_t>(song.patterns.size() - 1);
  h.last_sample = static_cast<uint8_t>(song.instruments.size() - 1);
  // No song message, scrolly script or text graphic: their fields stay 0.
  return h;
}

music::GdmSampleHeader SampleHeader(const Instrument& ins, const SampleData& s) {
  music::GdmSampleHeader h{};
  SetText(h.name, ins.name);
  const auto length = static_cast<int32_t>(s.pcm.size());
  h.length.set(length);
  if (s.loopStart >= 0) {
    // The converter stores a loop end one past the last sample, so a loop
    // to the sample's end is length + 1.
    h.loop_begin.set(s.loopStart);
    h.loop_end.set(length + 1);
    h.flags = music::kGdmSampleLoop | music::kGdmSampleHasVolume;
  } else {
    h.loop_begin.set(0);
    h.loop_end.set(1);
    h.flags = music::kGdmSampleHasVolume;
  }
  h.rate.set(PlaybackRate(ins));
  h.volume = static_cast<uint8_t>(ins.volume);
  h.pan = 255;  // no default pan: the channel's own pan holds
  return h;
}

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

  // The header goes in first and again at the end, with the sections' offsets.
  music::GdmHeader header = Header(song);
  ByteWriter w;
  w.Struct(header);

  header.order_offset.set(static_cast<int32_t>(w.Size()));
  for (uint8_t o : song.orders) w.U8(o);

  header.sample_header_offset.set(static_cast<int32_t>(w.Size()));
  for (size_t i = 0; i < samples.size(); ++i) w.Struct(SampleHeader(song.instruments[i], samples[i]));

  header.pattern_offset.set(static_cast<int32_t>(w.Size()));
  for (const Pattern& p : song.patterns) w.Bytes(EncodePattern(p));

  header.sample_data_offset.set(static_cast<int32_t>(w.Size()));
  for (const SampleData& s : samples) w.Bytes(s.pcm);

  w.PatchStruct(0, header);
  return w.Take();
}

}  // namespace compose

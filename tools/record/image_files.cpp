/*
 * Turns captured frames into raw byte buffers and float audio into a 16-bit stereo WAV stream.
 * Either way of opening the writer ends in a 44-byte header, so samples may only follow an open.
 * Writing counts frames, and closing uses that count to rewrite the header if the output can seek,
 * then commits it.
 */
#include "image_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pc/host.h"

namespace record {

std::vector<uint8_t> RawFrame(const pc::Picture& picture) {
  std::vector<uint8_t> bytes(picture.pixels, picture.pixels + sizeof picture.pixels);
  bytes.insert(bytes.end(), picture.dac, picture.dac + sizeof picture.dac);
  return bytes;
}

void WavWriter::Open(const std::string& path, int rate) {
  out_.Open(path, /*allow_stdout=*/true);
  Begin(rate);
}

void WavWriter::OpenPipe(int fd, const std::string& name, int rate) {
  out_.Adopt(fd, name);
  Begin(rate);
}

void WavWriter::Begin(int rate) {
  rate_ = rate;
  frames_ = 0;
  // Where the sizes cannot be filled in later, the streaming header says so.
  if (out_.Seekable())
    WriteHeader(0, 0);
  else
    WriteHeader(0xFFFFFFFF, 0xFFFFFFFF);
}

void WavWriter::WriteHeader(uint32_t data_bytes, uint32_t riff_bytes) {
  uint8_t header[44];
  // Stores the low bytes of v least significant first: 48000 (0xBB80) in four bytes becomes 80 BB
  // 00 00.
  auto put = [&header](int at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(header, "RIFF", 4);
  put(4, riff_bytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);  // PCM
  put(22, 2, 2);  // stereo
  put(24, static_cast<uint32_t>(rate_), 4);
  put(28, static_cast<uint32_t>(rate_) * 4, 4);
  put(32, 4, 2);
  put(34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  put(40, data_bytes, 4);
  out_.Write(header, sizeof header);
}

// Takes interleaved left and right samples, so samples must hold frames * 2 values.
void WavWriter::Write(const float* samples, std::size_t frames) {
  pcm_.resize(frames * 2);
  for (std::size_t i = 0; i < frames * 2; ++i) {
    // Without the clamp, a sample beyond full scale would not fit int16_t; 1.0 gives 32767 and
    // -1.0 gives -32767.
    const float v = std::clamp(samples[i], -1.0f, 1.0f);
    pcm_[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
  }
  out_.Write(pcm_.data(), pcm_.size() * sizeof(int16_t));
  frames_ += frames;
}

void WavWriter::Close() {
  if (out_.Seekable()) {
    // A WAV holds at most 4 GB of samples: the sizes say so rather than wrap.
    const uint64_t data = std::min<uint64_t>(frames_ * 4, 0xFFFFFFFFu - 36);
    if (std::fseek(out_.File(), 0, SEEK_SET) != 0) FailWriting(out_.Path());
    // Same 44 bytes as the placeholder, so no sample is overwritten; 48000 frames give 192000 and
    // 192036.
    WriteHeader(static_cast<uint32_t>(data), static_cast<uint32_t>(36 + data));
  }
  out_.Commit();
}

}  // namespace record

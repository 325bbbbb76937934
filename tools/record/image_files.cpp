#include "image_files.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/host.h"

namespace record {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

void PutLe(std::FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

}  // namespace

bool WriteRawFrame(const std::string& path, const pc::Picture& picture) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(picture.pixels, 1, sizeof picture.pixels, f) == sizeof picture.pixels &&
            std::fwrite(picture.dac, 1, sizeof picture.dac, f) == sizeof picture.dac;
  return std::fclose(f) == 0 && ok;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packed_size);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

bool WavWriter::Open(const std::string& path, int rate) {
  file_ = std::fopen(path.c_str(), "wb");
  rate_ = rate;
  frames_ = 0;
  if (!file_) return false;
  std::vector<uint8_t> blank(44, 0);
  return std::fwrite(blank.data(), 1, blank.size(), file_) == blank.size();
}

void WavWriter::Write(const float* samples, std::size_t frames) {
  if (!file_) return;
  std::vector<int16_t> pcm(frames * 2);
  for (std::size_t i = 0; i < frames * 2; ++i) {
    const float v = std::clamp(samples[i], -1.0f, 1.0f);
    pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
  }
  std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), file_);
  frames_ += frames;
}

bool WavWriter::Close() {
  if (!file_) return false;
  const uint32_t data_bytes = static_cast<uint32_t>(frames_ * 4);
  // The sizes go back into the blank header: an output that cannot seek (a
  // pipe) would get them after the samples, so it counts as a failed write.
  const bool rewound = std::fseek(file_, 0, SEEK_SET) == 0;
  std::fwrite("RIFF", 1, 4, file_);
  PutLe(file_, 36 + data_bytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file_);
  PutLe(file_, 16, 4);
  PutLe(file_, 1, 2);  // PCM
  PutLe(file_, 2, 2);  // stereo
  PutLe(file_, static_cast<uint32_t>(rate_), 4);
  PutLe(file_, static_cast<uint32_t>(rate_) * 4, 4);
  PutLe(file_, 4, 2);
  PutLe(file_, 16, 2);
  std::fwrite("data", 1, 4, file_);
  PutLe(file_, data_bytes, 4);
  const bool ok = rewound && std::ferror(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && closed;
}

}  // namespace record

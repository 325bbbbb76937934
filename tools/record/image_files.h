// Frame and sound files of the recorder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host.h"

namespace record {

// 64000 bytes of display memory, then 256 DAC entries of 6-bit red, green, blue.
bool WriteRawFrame(const std::string& path, const pc::Picture& picture);
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

// A 16-bit stereo WAV file written as the samples come.
class WavWriter {
 public:
  bool Open(const std::string& path, int rate);
  void Write(const float* samples, std::size_t frames);
  bool Close();  // fills in the header sizes

 private:
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
  int rate_ = 0;
};

}  // namespace record

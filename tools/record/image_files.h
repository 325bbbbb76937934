// Frame and sound files of the recorder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "outputs.h"
#include "pc/host.h"

namespace record {

// A raw frame file: 64000 bytes of display memory, then 256 DAC entries of
// 6-bit red, green, blue.
std::vector<uint8_t> RawFrame(const pc::Picture& picture);

// A 16-bit stereo WAV file written as the samples come. A file gets its
// sizes in the header at the end; a pipe or standard output ("-") gets the
// streaming header ffmpeg writes to a pipe (sizes 0xFFFFFFFF). A failed
// write ends the recorder.
class WavWriter {
 public:
  void Open(const std::string& path, int rate);
  // To a pipe, which it now owns (OutputFile::Adopt).
  void OpenPipe(int fd, const std::string& name, int rate);
  // The name a failure gives (OutputFile::NameInMessages).
  void NameInMessages(const std::string& name) { out_.NameInMessages(name); }
  void OnWriteFailure(std::function<void()> handler) { out_.OnWriteFailure(std::move(handler)); }
  void Write(const float* samples, std::size_t frames);
  void Close();  // fills in the header sizes and puts the file in place

 private:
  void Begin(int rate);
  void WriteHeader(uint32_t data_bytes, uint32_t riff_bytes);

  OutputFile out_;
  uint64_t frames_ = 0;
  int rate_ = 0;
  std::vector<int16_t> pcm_;
};

}  // namespace record

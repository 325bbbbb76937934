// The recorder's video: every retrace of the show, scaled sharp to 960 x 720
// (4:3), encoded through ffmpeg at the retrace rate, with the show's music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_files.h"
#include "platform/host.h"
#include "platform/picture/sharp_scaler.h"
#include "platform/virtual/virtual_host.h"

namespace record {

inline constexpr int kVideoWidth = 960;
inline constexpr int kVideoHeight = 720;

// The full path of `program` found on PATH, or "" when there is none.
std::string FindOnPath(const std::string& program);

// The picture as a video frame: kVideoWidth x kVideoHeight 8-bit RGB, scaled
// sharp as the window scales it (each pixel 3 x 3, then rows blended linearly
// to 720 for the 4:3 shape of the screen).
class VideoScaler {
 public:
  void Scale(const pc::Picture& snapshot, std::vector<uint8_t>& rgb);

 private:
  picture::SharpScaler scaler_;
  uint32_t argb_[pc::kScreenBytes];
  std::vector<uint32_t> scaled_;
};

class VideoRecording {
 public:
  // Starts ffmpeg for the pictures and hooks itself into the options' frame
  // and audio callbacks (the ones already set keep working). False, with one
  // line on standard error, when ffmpeg is missing or does not start.
  bool Start(const std::string& path, vhost::Options& options);
  // After the run: ends the picture stream and puts pictures and music
  // (if with_music) into the file. False, with a line on standard error,
  // when ffmpeg fails.
  bool Finish(bool with_music);
  ~VideoRecording();

 private:
  void AddFrame(const pc::Picture& picture);
  void RemoveTemporaries();

  std::string path_, ffmpeg_, video_tmp_, audio_tmp_;
  int pipe_ = -1;
  int pid_ = -1;
  bool write_failed_ = false;
  WavWriter audio_;
  VideoScaler scaler_;
  std::vector<uint8_t> scaled_;
};

}  // namespace record

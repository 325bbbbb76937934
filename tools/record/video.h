// The recorder's video: every retrace of the show, scaled sharp to the
// video's size (4:3 by default), encoded through ffmpeg at the retrace rate,
// with the show's music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_files.h"
#include "pc/host.h"
#include "hosts/picture/layout.h"
#include "hosts/picture/sharp_scaler.h"
#include "hosts/virtual/virtual_host.h"

namespace record {

// The default size: 1440 x 1080 (HD height), where the show's pixels are
// 4 to 5 wide and high, so that chroma and the encoder's blocks blur fewer
// of the edges of its thin coloured text than at 960 x 720.
inline constexpr int kVideoWidth = 1440;
inline constexpr int kVideoHeight = 1080;

struct VideoChoice {
  int width = kVideoWidth, height = kVideoHeight;
  bool lossless = false;    // every pixel exact (RGB, no colour conversion)
  bool compatible = false;  // 4:2:0 colour, for players that take nothing else
};

// "WxH" with even sides from 320 x 200 to 7680 x 4320; false otherwise.
bool ParseVideoSize(const std::string& text, int& width, int& height);
// The extensions --video takes, as a user reads them: ".mp4, .m4v, ...".
std::string VideoExtensions();
// Whether `path` ends in one of them.
bool KnownVideoExtension(const std::string& path);

// The full path of `program` found on PATH, or "" when there is none.
std::string FindOnPath(const std::string& program);

// The picture as a video frame of width x height 8-bit RGB, scaled sharp as
// the window scales it in a drawable of that size (the largest whole-pixel
// scale, then a linear fit to the 4:3 area).
class VideoScaler {
 public:
  void Scale(const pc::Picture& snapshot, int width, int height, std::vector<uint8_t>& rgb);

 private:
  int width_ = 0, height_ = 0;
  picture::Layout layout_;
  picture::SharpScaler scaler_;
  uint32_t argb_[pc::kScreenBytes];
  std::vector<uint32_t> scaled_;
};

class VideoRecording {
 public:
  // Before the show: finds ffmpeg, tries the container and codecs of the
  // path's extension on a tiny picture in the output's folder, and starts
  // ffmpeg for the pictures; then hooks itself into the options' frame and
  // audio callbacks (the ones already set keep working). Ends the recorder
  // through Fail when any of it cannot be done.
  void Start(const std::string& path, const VideoChoice& choice, vhost::Options& options);
  // After the run: ends the picture stream and puts pictures and music (if
  // with_music) into the file, in place only when complete.
  void Finish(bool with_music);
  ~VideoRecording();

 private:
  void AddFrame(const pc::Picture& picture);

  std::string path_, ffmpeg_, video_tmp_, output_tmp_;
  VideoChoice choice_;
  int pipe_ = -1;
  int pid_ = -1;
  WavWriter audio_;
  VideoScaler scaler_;
  std::vector<uint8_t> scaled_;
};

}  // namespace record

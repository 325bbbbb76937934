// The recorder's video: its choices, the containers and codecs each
// extension gets, and the frames scaled sharp to the video's size (4:3 by
// default). The recording itself is in video_recording.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"
#include "hosts/picture/change_tracker.h"
#include "hosts/picture/layout.h"
#include "hosts/picture/sharp_scaler.h"

namespace record {

// The default size: 1280 x 800, every pixel of the show 4 x 4 whole and
// sharp, flagged 5:6 so that players show it 4:3. Measured against the
// 1440 x 1080 of the 4:3 fit (4 to 5 wide and high, a blended column or row
// every few), in headless Chromium drawing frames of the end scroller into
// a 1440 x 1080 canvas: 1 to 1.3 dB more in blue even against the fit's
// own lossless picture, 2.7 times smaller (17 MB for the show), and in
// about 60% of the time.
inline constexpr int kVideoWidth = 1280;
inline constexpr int kVideoHeight = 800;

struct VideoChoice {
  int width = kVideoWidth, height = kVideoHeight;
  bool lossless = false;    // every pixel exact (RGB, no colour conversion)
  bool compatible = false;  // 4:2:0 colour, for players that take nothing else
  std::string from, to;     // a clip's ends (ParseShowPoint); "" for the show's own
  int fps = 0;              // frames a second; 0 for one a retrace (70.086)
  bool sized = false;       // width and height given, not the extension's default
};

// A point of the show for a clip's ends: a time in seconds ("83.5",
// "1:23.5") or the name of a scene as the trace gives it ("EndScroller"),
// in any case. False when it is neither.
bool ParseShowPoint(const std::string& text);
// The virtual time of a point given in seconds, or -1 for a scene's name.
int64_t ShowPointTime(const std::string& text);
// The first frame shown at or after virtual time t.
uint64_t FrameAt(int64_t t_ns);

// "WxH" with even sides from 320 x 200 to 7680 x 4320; false otherwise.
bool ParseVideoSize(const std::string& text, int& width, int& height);
// The extensions --video takes, as a user reads them: ".mp4, .m4v, ...".
std::string VideoExtensions();
// Whether `path` ends in one of them.
bool KnownVideoExtension(const std::string& path);

// The full path of `program` found on PATH, or "" when there is none.
std::string FindOnPath(const std::string& program);

// Whether a size holds the show's pixels whole and square in both
// directions (320x200 times 1, 2, 3...): such a video keeps them so, every
// pixel sharp, and flags its pixels 5:6 so that players show it 4:3; any
// other size gets the 4:3 picture fitted in, with bars around it.
bool KeepsWholePixels(int width, int height);

// The retrace rate of mode 13h as ffmpeg takes it: 25175000 / (800 * 449).
inline constexpr const char* kFrameRate = "25175000/359200";

// What an extension gets: its muxer, and ffmpeg's options for the pictures
// and the music.
struct VideoFormat {
  const char* extension;
  const char* muxer;
  std::vector<std::string> video, full_colour, compatible, lossless_video, audio;
  bool faststart;
  const char* audio_muxer;  // the music's own file before the join; nullptr: no sound
  // An animation (GIF, animated WebP): its parts are lossless RGB, and the
  // join encodes them into one stream with these options instead of
  // copying them. Empty for a video.
  std::vector<std::string> animation = {};
  int default_fps = 0;  // its frames a second when none is asked; 0 for the retrace rate
  int default_width = kVideoWidth, default_height = kVideoHeight;
};
// The choice as the path's extension takes it: an animation's own default
// size and frame rate where none is given, and lossless RGB parts.
VideoChoice ChoiceFor(const VideoFormat& format, VideoChoice choice);
// The format of `path`'s extension; nullptr for none.
const VideoFormat* FormatFor(const std::string& path);
// ffmpeg's options that turn RGB frames into the choice's encoded pictures,
// in `threads` threads (0: as many as ffmpeg likes).
std::vector<std::string> PictureArgs(const VideoFormat& format, const VideoChoice& choice, int threads = 0);
// The same from frames of yuv444p (VideoScaler::Pixels::kYuv444), in as
// many threads; nullopt-like empty when the choice takes RGB.
std::vector<std::string> YuvPictureArgs(const VideoFormat& format, const VideoChoice& choice,
                                        int threads = 0);
// BT.709 Y'CbCr in TV range of count ARGB pixels, into three planes.
void ArgbToYuv(const uint32_t* argb, std::size_t count, uint8_t* y, uint8_t* cb, uint8_t* cr);
// The colour tags of those pictures (none for RGB) and their pixels' shape,
// which a join by stream copy gives the container too.
std::vector<std::string> ColourTags(const VideoChoice& choice);

// The picture as a video frame of width x height 8-bit RGB, scaled sharp as
// the window scales it in a drawable of that size (the largest whole-pixel
// scale, then a linear fit to the 4:3 area).
// The frames [first, first + count) of one part.
struct PartRange {
  uint64_t first = 0, count = 0;
};
// `frames` split into parts for `jobs` workers: a few parts a worker, so
// that one that draws the dearer scenes is not left alone at the end, and
// none shorter than a few seconds, whose key frame would cost more than it
// saves.
std::vector<PartRange> PlanParts(uint64_t frames, int jobs);

// A frame that shows what the one before showed is not drawn again, and
// of any other only the rows that changed.
class VideoScaler {
 public:
  // What a frame is made of: interleaved 8-bit RGB, or three planes of
  // BT.709 Y'CbCr in TV range (ffmpeg's yuv444p), which the encoders take
  // without a conversion of their own.
  enum class Pixels { kRgb, kYuv444 };
  explicit VideoScaler(Pixels pixels = Pixels::kRgb) : pixels_(pixels) {}
  void Scale(const pc::Picture& snapshot, int width, int height, std::vector<uint8_t>& frame);

 private:
  void ScaleWhole(int k, std::vector<uint8_t>& frame);

  Pixels pixels_;
  int width_ = 0, height_ = 0;
  picture::Layout layout_;
  picture::SharpScaler scaler_;
  picture::ChangeTracker tracker_;
  std::vector<uint32_t> scaled_;
};

}  // namespace record

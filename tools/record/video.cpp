#include "video.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "os/process.h"
#include "hosts/picture/colours.h"
#include "hosts/picture/layout.h"

namespace record {
namespace {

// An animation's size: GIF and WebP have no aspect flag, so the 4:3 fit
// (whole pixels 2 x 2, every sixth row blended) rather than whole pixels
// shown 16:10. Measured on 5 s clips of the end scroller and the title, MB
// for GIF / WebP: 320x200 0.41 / 0.26 and 0.17 / 0.06; 640x400 1.05 / 0.31
// and 0.36 / 0.06; 640x480 2.87 / 0.88 and 0.55 / 0.20; 1280x800 2.78 /
// 0.43 and 0.78 / 0.07; 1280x960 6.24 / 1.15 and 1.09 / 0.24.
constexpr int kAnimationWidth = 640, kAnimationHeight = 480;

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  }
  return true;
}

// What each extension gets. By default the colour is kept at full
// resolution (4:4:4: H.264 High 4:4:4 Predictive, VP9 profile 1): the show's
// blue text carries its detail almost wholly in colour, and at half colour
// resolution (4:2:0) its blue channel loses 7 to 10 dB. --video-compatible
// takes 4:2:0 (H.264 High, VP9 profile 0), which every player, browser and
// hardware decoder takes. Lossless is VP9 lossless over planar RGB in MP4
// and WebM: browsers take H.264 over RGB (libx264rgb) for Y'CbCr and show it
// green. MOV, which cannot hold VP9, and MKV keep H.264 over RGB at
// quantiser 0, which desktop players (VLC, mpv) show right.
const std::vector<VideoFormat>& Formats() {
  static const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16"};
  static const std::vector<std::string> h264_444 = {"-pix_fmt", "yuv444p"};
  static const std::vector<std::string> h264_420 = {"-profile:v", "high", "-pix_fmt", "yuv420p"};
  static const std::vector<std::string> h264_rgb = {"-c:v", "libx264rgb", "-preset",  "veryfast",
                                                    "-qp",  "0",          "-pix_fmt", "rgb24"};
  static const std::vector<std::string> vp9_rgb = {"-c:v",      "libvpx-vp9", "-lossless", "1",
                                                   "-row-mt",   "1",          "-deadline", "realtime",
                                                   "-cpu-used", "8",          "-pix_fmt",  "gbrp"};
  // An animation's parts: FFV1 over planar RGB, lossless and quick to
  // decode again in the join.
  static const std::vector<std::string> ffv1 = {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "gbrp"};
  // A palette of each frame's own colours (the show has at most 256 at a
  // time, though a fade passes through many more): no dithering, then, and
  // every colour exact. One palette for the whole clip is smaller (1.4 to
  // 4.7 times), but a fade's colours do not fit it (174 of 300 frames of the
  // title's fade-in came out changed), and it holds every frame in memory
  // until the clip's end. No colour is kept for transparency, which a
  // frame of 256 colours would lose one to.
  static const std::vector<std::string> gif = {"-vf",
                                               "split[a][b];[a]palettegen=stats_mode=single:reserve_"
                                               "transparent=0[p];[b][p]paletteuse=dither=none:new=1",
                                               "-c:v",
                                               "gif",
                                               "-loop",
                                               "0"};
  static const std::vector<std::string> webp = {"-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0"};
  static const std::vector<std::string> aac = {"-c:a", "aac", "-b:a", "192k"};
  static const std::vector<VideoFormat> formats = {
      {".mp4", "mp4", h264, h264_444, h264_420, vp9_rgb, aac, true, "mp4"},
      {".m4v", "mp4", h264, h264_444, h264_420, vp9_rgb, aac, true, "mp4"},
      {".mov", "mov", h264, h264_444, h264_420, h264_rgb, aac, true, "mov"},
      {".mkv", "matroska", h264, h264_444, h264_420, h264_rgb, aac, false, "matroska"},
      {".webm",
       "webm",
       {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-row-mt", "1", "-deadline", "realtime", "-cpu-used",
        "8"},
       {"-pix_fmt", "yuv444p"},
       {"-pix_fmt", "yuv420p"},
       vp9_rgb,
       {"-c:a", "libopus", "-b:a", "192k"},
       false,
       "webm"},
      {".gif", "gif", ffv1, {}, {}, ffv1, {}, false, nullptr, gif, 50, kAnimationWidth, kAnimationHeight},
      {".webp", "webp", ffv1, {}, {}, ffv1, {}, false, nullptr, webp, 0, kAnimationWidth, kAnimationHeight},
  };
  return formats;
}

}  // namespace

VideoChoice ChoiceFor(const VideoFormat& format, VideoChoice choice) {
  if (format.animation.empty()) return choice;
  if (!choice.sized) {
    choice.width = format.default_width;
    choice.height = format.default_height;
  }
  if (choice.fps == 0) choice.fps = format.default_fps;
  choice.lossless = true;
  choice.compatible = false;
  return choice;
}

const VideoFormat* FormatFor(const std::string& path) {
  for (const VideoFormat& f : Formats()) {
    if (EndsWith(path, f.extension)) return &f;
  }
  return nullptr;
}

// An HD-sized picture is taken as BT.709 by players: it is converted and
// tagged so. An RGB stream has no tags to give.
std::vector<std::string> ColourTags(const VideoChoice& choice) {
  std::vector<std::string> tags;
  if (!choice.lossless) tags = {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"};
  if (KeepsWholePixels(choice.width, choice.height)) tags.insert(tags.end(), {"-aspect", "4:3"});
  return tags;
}

bool KeepsWholePixels(int width, int height) {
  return width % pc::kScreenWidth == 0 && height % pc::kScreenHeight == 0 &&
         width / pc::kScreenWidth == height / pc::kScreenHeight;
}

std::vector<std::string> PictureArgs(const VideoFormat& format, const VideoChoice& choice, int threads) {
  std::vector<std::string> args;
  if (!choice.lossless)
    args = {"-vf", "scale=out_color_matrix=bt709:out_range=tv:threads=" + std::to_string(threads)};
  const std::vector<std::string> tags = ColourTags(choice);
  args.insert(args.end(), tags.begin(), tags.end());
  const auto& codec = choice.lossless ? format.lossless_video : format.video;
  args.insert(args.end(), codec.begin(), codec.end());
  if (!choice.lossless) {
    const auto& colour = choice.compatible ? format.compatible : format.full_colour;
    args.insert(args.end(), colour.begin(), colour.end());
  }
  if (threads > 0) args.insert(args.end(), {"-threads", std::to_string(threads)});
  return args;
}

int64_t ShowPointTime(const std::string& text) {
  unsigned minutes = 0;
  double seconds = 0;
  int used = 0;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    if (std::sscanf(text.c_str(), "%u:%lf%n", &minutes, &seconds, &used) == 2 &&
        static_cast<std::size_t>(used) == text.size() && seconds < 60 &&
        text.find_first_of("eE") == std::string::npos)
      return static_cast<int64_t>((minutes * 60.0 + seconds) * 1e9 + 0.5);
    if (std::sscanf(text.c_str(), "%lf%n", &seconds, &used) == 1 &&
        static_cast<std::size_t>(used) == text.size() && seconds < 24 * 3600 &&
        text.find_first_of("eEx") == std::string::npos)
      return static_cast<int64_t>(seconds * 1e9 + 0.5);
    return -2;
  }
  return -1;
}

bool ParseShowPoint(const std::string& text) {
  const int64_t t = ShowPointTime(text);
  if (t >= 0) return true;
  if (t < -1 || text.empty()) return false;
  for (const char* scene : {"TitleSequence", "CurveScroller", "PictureScene", "EndScroller", "ExitToText"}) {
    if (::strcasecmp(scene, text.c_str()) == 0) return true;
  }
  return false;
}

uint64_t FrameAt(int64_t t_ns) {
  // Frame n starts at n * 359200 / 25175000 s.
  const __int128 scaled = static_cast<__int128>(t_ns) * 25175000;
  const __int128 period = static_cast<__int128>(359200) * 1000000000;
  return static_cast<uint64_t>((scaled + period - 1) / period);
}

std::vector<std::string> YuvPictureArgs(const VideoFormat& format, const VideoChoice& choice, int threads) {
  std::vector<std::string> args = ColourTags(choice);
  if (choice.compatible) args.insert(args.begin(), {"-vf", "scale=threads=" + std::to_string(threads)});
  args.insert(args.end(), format.video.begin(), format.video.end());
  const auto& colour = choice.compatible ? format.compatible : format.full_colour;
  args.insert(args.end(), colour.begin(), colour.end());
  if (threads > 0) args.insert(args.end(), {"-threads", std::to_string(threads)});
  return args;
}

namespace {

// Shorter parts would spend more on their key frame and their run of the
// show up to their start than they save.
constexpr uint64_t kShortestPart = 350;
constexpr int kPartsPerJob = 3;
// A process and a temporary each, within what the recorder tracks.
constexpr uint64_t kMostParts = 64;

}  // namespace

std::vector<PartRange> PlanParts(uint64_t frames, int jobs) {
  std::vector<PartRange> parts;
  if (frames == 0) return parts;
  uint64_t count = static_cast<uint64_t>(std::max(jobs, 1)) * kPartsPerJob;
  count = std::min<uint64_t>({count, std::max<uint64_t>(frames / kShortestPart, 1), kMostParts});
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t first = frames * i / count, end = frames * (i + 1) / count;
    parts.push_back({first, end - first});
  }
  return parts;
}

bool ParseVideoSize(const std::string& text, int& width, int& height) {
  unsigned w = 0, h = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%5ux%5u%n", &w, &h, &used) != 2 ||
      static_cast<std::size_t>(used) != text.size() || !std::isdigit(static_cast<unsigned char>(text[0])))
    return false;
  // Even sides: 4:2:0 colour halves each.
  if (w < unsigned{pc::kScreenWidth} || h < unsigned{pc::kScreenHeight} || w > 7680 || h > 4320 || w % 2 ||
      h % 2)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

std::string VideoExtensions() {
  std::string list;
  for (const VideoFormat& f : Formats()) list += (list.empty() ? "" : ", ") + std::string(f.extension);
  return list;
}

bool KnownVideoExtension(const std::string& path) { return FormatFor(path) != nullptr; }

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  return path ? os::FindOnPath(program, path) : "";
}

void ArgbToYuv(const uint32_t* argb, std::size_t count, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  // E'y = 0.2126 R + 0.7152 G + 0.0722 B; Y' = 16 + 219 E'y, Cb = 128 +
  // 224 (B - E'y) / 1.8556, Cr = 128 + 224 (R - E'y) / 1.5748, of 8-bit R, G,
  // B over 255; in 1/65536ths, rounded. Plain loops, which the compiler
  // turns into vector code.
  constexpr int32_t kYr = 11966, kYg = 40255, kYb = 4064;
  constexpr int32_t kCbR = -6596, kCbG = -22189, kCbB = 28785;
  constexpr int32_t kCrR = 28784, kCrG = -26145, kCrB = -2639;
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t r = static_cast<int32_t>((argb[i] >> 16) & 0xFF);
    const int32_t g = static_cast<int32_t>((argb[i] >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(argb[i] & 0xFF);
    y[i] = static_cast<uint8_t>((kYr * r + kYg * g + kYb * b + (16 << 16) + (1 << 15)) >> 16);
    cb[i] = static_cast<uint8_t>((kCbR * r + kCbG * g + kCbB * b + (128 << 16) + (1 << 15)) >> 16);
    cr[i] = static_cast<uint8_t>((kCrR * r + kCrG * g + kCrB * b + (128 << 16) + (1 << 15)) >> 16);
  }
}

void VideoScaler::Scale(const pc::Picture& snapshot, int width, int height, std::vector<uint8_t>& frame) {
  if (width != width_ || height != height_) {
    // The window's picture in a drawable of the video's size: the largest
    // whole-pixel scale, a linear fit to the 4:3 area, black bars around a
    // size of another shape.
    layout_ = picture::LayoutFor(width, height);
    if (KeepsWholePixels(width, height)) {
      layout_.picture = {0, 0, width, height};
      layout_.scale_x = layout_.scale_y = width / pc::kScreenWidth;
    }
    scaler_.Configure(layout_.picture.w, layout_.picture.h, layout_.scale_x, layout_.scale_y);
    scaled_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    frame.assign(scaled_.size() * 3, 0);
    tracker_.Reset();
    width_ = width;
    height_ = height;
  }
  frame.resize(scaled_.size() * 3);
  // A frame the same as the one before leaves frame as it is.
  if (!tracker_.Update(snapshot)) return;
  if (KeepsWholePixels(width, height)) {
    ScaleWhole(width / pc::kScreenWidth, frame);
    return;
  }
  const picture::SharpScaler::Drawn drawn =
      scaler_.Draw(tracker_.Argb(), tracker_.Changes(),
                   scaled_.data() + layout_.picture.y * width + layout_.picture.x, width);
  tracker_.ClearChanges();
  // Rows drawn, converted whole (bands may overlap: converted again, the same).
  for (int i = 0; i < drawn.count; ++i) {
    const picture::Rect& r = drawn.rects[i];
    const std::size_t first = static_cast<std::size_t>(layout_.picture.y + r.y) * width;
    const std::size_t count = static_cast<std::size_t>(r.h) * width;
    if (pixels_ == Pixels::kRgb) {
      picture::ArgbToRgb(scaled_.data() + first, count, frame.data() + first * 3);
    } else {
      uint8_t* y = frame.data();
      ArgbToYuv(scaled_.data() + first, count, y + first, y + scaled_.size() + first,
                y + 2 * scaled_.size() + first);
    }
  }
}

void VideoScaler::ScaleWhole(int k, std::vector<uint8_t>& frame) {
  // Each pixel k x k: the changed rows' colours converted at the show's own
  // size, then each byte widened k times and each row copied k times.
  const int width = pc::kScreenWidth * k;
  const std::size_t plane = static_cast<std::size_t>(width) * pc::kScreenHeight * k;
  uint8_t row[3][pc::kScreenWidth];
  uint8_t rgb[3 * pc::kScreenWidth];
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    if (tracker_.Changes()[y].Empty()) continue;
    const uint32_t* argb = tracker_.Argb() + y * pc::kScreenWidth;
    const std::size_t top = static_cast<std::size_t>(y) * k * width;
    if (pixels_ == Pixels::kRgb) {
      picture::ArgbToRgb(argb, pc::kScreenWidth, rgb);
      uint8_t* out = frame.data() + top * 3;
      for (int x = 0; x < pc::kScreenWidth; ++x)
        for (int i = 0; i < k; ++i) std::memcpy(out + (x * k + i) * 3, rgb + x * 3, 3);
      for (int i = 1; i < k; ++i) std::memcpy(out + i * width * 3, out, static_cast<std::size_t>(width) * 3);
      continue;
    }
    ArgbToYuv(argb, pc::kScreenWidth, row[0], row[1], row[2]);
    for (int p = 0; p < 3; ++p) {
      uint8_t* out = frame.data() + p * plane + top;
      for (int x = 0; x < pc::kScreenWidth; ++x)
        std::memset(out + x * k, row[p][x], static_cast<std::size_t>(k));
      for (int i = 1; i < k; ++i) std::memcpy(out + i * width, out, static_cast<std::size_t>(width));
    }
  }
  tracker_.ClearChanges();
}

}  // namespace record

// The recorder's video: the default a player and a browser take, the exact
// lossless choice, and the refusals before the show starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "image_files.h"
#include "run_program.h"
#include "hosts/picture/colours.h"
#include "video.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

const std::string kRecorder = DRAMOR_BINARY_DIR "/dramor-record";

bool HaveFfmpeg() { return fs::exists("/usr/bin/ffmpeg") && fs::exists("/usr/bin/ffprobe"); }

// The output is one key=value line per entry, which Field takes apart. The exit code is not looked
// at, so a failed probe shows up as missing fields.
std::string Probe(const std::string& file, const std::string& entries, const std::string& stream) {
  const auto r = RunProgram("/usr/bin/ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                                                 entries, "-of", "default=noprint_wrappers=1", file});
  return r.out;
}

// The key must start the line and be followed by "=", so "width" does not match a line such as
// "coded_width=1440". A missing key gives an empty string, on which the std::stod calls below
// would throw.
std::string Field(const std::string& probe, const std::string& key) {
  std::istringstream in(probe);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// A program's output as bytes, to compare with pixels (as char, a byte
// above 127 would compare unequal to the same byte).
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct TraceSummary {
  int frames = 0;
  double seconds = 0;
};

// Every trace line must begin with a time in microseconds: stoll reads the leading digits and
// throws if there are none. The last line's time stays in seconds, so it stands for the length of
// the show.
TraceSummary Summarise(const std::string& trace) {
  TraceSummary t;
  for (const std::string& line : testing_support::ReadLines(trace)) {
    t.frames += line.find(" Frame ") != std::string::npos;
    t.seconds = std::stoll(line) / 1e6;
  }
  return t;
}

// The default: H.264 High 4:4:4 Predictive (colour at full resolution)
// with BT.709 tags at 1280 x 800 flagged 5:6 (shown 4:3), AAC at 48000 Hz, one picture per
// retrace; --video-compatible: H.264 High in 4:2:0. Esc in the title keeps
// the show short.
TEST(Video, DefaultKeepsFullColourAt1280x800ShownAs4To3WithTheMusicAtTheRetraceRate) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* option;
    const char* profile;
    const char* pix_fmt;
  };
  for (const Case& c :
       {Case{"", "High 4:4:4 Predictive", "yuv444p"}, Case{"--video-compatible", "High", "yuv420p"}}) {
    SCOPED_TRACE(c.option);
    const std::string dir = testing_support::MakeScratchDir(std::string("video") + c.option);
    const std::string video = dir + "/show.mp4", trace = dir + "/trace.txt";
    std::vector<std::string> args = {"--trace", trace, "--video", video, "--keys", "4000:esc", "sb16"};
    if (*c.option) args.insert(args.begin(), c.option);
    const auto r = RunProgram(kRecorder, args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const TraceSummary t = Summarise(trace);
    const std::string v = Probe(
        video,
        "stream=codec_name,profile,width,height,sample_aspect_ratio,display_aspect_ratio,pix_fmt,color_space,"
        "r_frame_rate,nb_frames,"
        "duration",
        "v:0");
    EXPECT_EQ(Field(v, "codec_name"), "h264");
    EXPECT_EQ(Field(v, "profile"), c.profile);
    EXPECT_EQ(Field(v, "width"), "1280");
    EXPECT_EQ(Field(v, "height"), "800");
    EXPECT_EQ(Field(v, "sample_aspect_ratio"), "5:6");
    EXPECT_EQ(Field(v, "display_aspect_ratio"), "4:3");
    EXPECT_EQ(Field(v, "pix_fmt"), c.pix_fmt);
    EXPECT_EQ(Field(v, "color_space"), "bt709");
    EXPECT_EQ(Field(v, "r_frame_rate"), "125875/1796");  // 25175000 / 359200
    EXPECT_EQ(Field(v, "nb_frames"), std::to_string(t.frames));
    EXPECT_NEAR(std::stod(Field(v, "duration")), t.seconds, 359200.0 / 25175000);
    const std::string a = Probe(video, "stream=codec_name,sample_rate,channels,duration", "a:0");
    EXPECT_EQ(Field(a, "codec_name"), "aac");
    EXPECT_EQ(Field(a, "sample_rate"), "48000");
    EXPECT_EQ(Field(a, "channels"), "2");
    EXPECT_NEAR(std::stod(Field(a, "duration")), t.seconds, 0.05);
  }
}

// Lossless is exact: a decoded picture equals the recorder's own frame
// scaled to the video's size, byte for byte, in each container (VP9 where
// browsers take it, H.264 over RGB in MKV), at a size of whole pixels
// (640x400) too.
TEST(Video, LosslessPicturesEqualTheScaledFrames) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* name;
    const char* codec;
    const char* size;
  };
  for (const Case& c : {Case{"show.mp4", "vp9", "640x480"}, Case{"show.webm", "vp9", "800x600"},
                        Case{"show.mkv", "h264", "640x400"}}) {
    SCOPED_TRACE(c.name);
    const std::string dir = testing_support::MakeScratchDir(std::string("video_lossless_") + c.name);
    const std::string video = dir + "/" + c.name;
    const auto r =
        RunProgram(kRecorder, {"--video", video, "--video-lossless", "--video-size", c.size, "--frames",
                               "40,150", "--frames-dir", dir + "/f", "--keys", "2500:esc", "sb16"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Field(Probe(video, "stream=codec_name", "v:0"), "codec_name"), c.codec);
    int width = 0, height = 0;
    ASSERT_TRUE(record::ParseVideoSize(c.size, width, height));
    for (int n : {40, 150}) {
      const std::string raw = testing_support::ReadFile(
          dir + "/f/" + std::string(6 - std::to_string(n).size(), '0') + std::to_string(n) + ".raw");
      ASSERT_EQ(raw.size(), 64768u);
      pc::Picture picture{};
      std::copy(raw.begin(), raw.begin() + 64000, picture.pixels);
      std::copy(raw.begin() + 64000, raw.end(), picture.dac);
      std::vector<uint8_t> want;
      record::VideoScaler().Scale(picture, width, height, want);
      const auto decoded = RunProgram(
          "/usr/bin/ffmpeg", {"-v", "error", "-i", video, "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                              "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
      ASSERT_EQ(decoded.out.size(), want.size()) << decoded.err;
      EXPECT_TRUE(Bytes(decoded.out) == want) << "frame " << n;
    }
  }
}

// The raw frame file NNNNNN.raw of frame n in dir, as a picture.
pc::Picture ReadRawFrame(const std::string& dir, uint64_t n) {
  const std::string digits = std::to_string(n);
  const std::string raw =
      testing_support::ReadFile(dir + "/" + std::string(6 - digits.size(), '0') + digits + ".raw");
  pc::Picture picture{};
  if (raw.size() != 64768u) return picture;
  std::copy(raw.begin(), raw.begin() + 64000, picture.pixels);
  std::copy(raw.begin() + 64000, raw.end(), picture.dac);
  return picture;
}

// A video made in parts, each by a process of its own: every frame on
// either side of each join is the recorder's own frame, in order (a part
// whose run of the show differed from the recorder's, or a join that lost
// or doubled a frame, shows here), the frame count is the show's, and the
// frames' times step evenly across the joins. Title, curve scroller and
// picture, 1299 frames in three parts.
TEST(Video, PartsJoinIntoTheRecordersFramesWithEvenTimes) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::string dir = testing_support::MakeScratchDir("video_parts");
  const std::string video = dir + "/show.mp4", trace = dir + "/trace.txt";
  const std::vector<record::PartRange> parts = record::PlanParts(1299, 3);
  ASSERT_EQ(parts.size(), 3u);
  std::vector<uint64_t> frames = {0, 1000};
  for (const record::PartRange& p : parts) frames.insert(frames.end(), {p.first, p.first + p.count - 1});
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  std::string list, select;
  for (uint64_t n : frames) {
    // Appends, not "literal" + string, whose inlined copy GCC 12 warns of
    // falsely (-Wrestrict).
    if (!list.empty()) list += ',';
    list += std::to_string(n);
    if (!select.empty()) select += '+';
    select.append("eq(n\\,").append(std::to_string(n)).append(")");
  }
  const auto r = RunProgram(kRecorder, {"--jobs", "3", "--trace", trace, "--video", video, "--video-lossless",
                                        "--video-size", "320x200", "--frames", list, "--frames-dir",
                                        dir + "/f", "--keys", "16000:esc,17200:esc,17800:esc", "sb16"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(Summarise(trace).frames, 1299);
  EXPECT_EQ(Field(Probe(video, "stream=nb_frames", "v:0"), "nb_frames"), "1299");
  const auto decoded =
      RunProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", video, "-vf", "select=" + select, "-vsync",
                                     "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  const std::size_t frame_bytes = 320 * 200 * 3;
  ASSERT_EQ(decoded.out.size(), frames.size() * frame_bytes) << decoded.err;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::vector<uint8_t> want;
    record::VideoScaler().Scale(ReadRawFrame(dir + "/f", frames[i]), 320, 200, want);
    EXPECT_TRUE(Bytes(decoded.out.substr(i * frame_bytes, frame_bytes)) == want) << "frame " << frames[i];
  }
  // Presentation times, in the stream's time base: one frame's step apart.
  const auto packets = RunProgram(
      "/usr/bin/ffprobe",
      {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts", "-of", "csv=p=0", video});
  std::vector<long long> pts;
  std::istringstream in(packets.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) pts.push_back(std::stoll(line));
  std::sort(pts.begin(), pts.end());
  ASSERT_EQ(pts.size(), 1299u);
  for (std::size_t i = 1; i < pts.size(); ++i)
    ASSERT_EQ(pts[i] - pts[i - 1], pts[1] - pts[0]) << "frame " << i;
}

// A clip from a scene's start to a time: cut on the show's frames (its
// first frame is the first the scene shows, the recorder's own frame), and
// its music as long as its pictures.
TEST(Video, AClipFromASceneToATimeStartsOnTheScenesFirstFrameWithItsMusic) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::string dir = testing_support::MakeScratchDir("video_clip");
  const std::string video = dir + "/clip.mp4", trace = dir + "/trace.txt";
  ASSERT_EQ(RunProgram(kRecorder, {"--trace", trace, "--keys", "20000:esc", "sb16"}).exit_code, 0);
  int64_t scene_ns = -1;
  for (const std::string& line : testing_support::ReadLines(trace)) {
    if (line.find(" Scene CurveScroller") != std::string::npos) scene_ns = std::stoll(line) * 1000;
  }
  ASSERT_GT(scene_ns, 0);
  const uint64_t first = record::FrameAt(scene_ns), end = record::FrameAt(14'000'000'000);
  const std::string list = std::to_string(first) + "," + std::to_string(end - 1);
  const auto r = RunProgram(
      kRecorder, {"--video", video, "--video-lossless", "--video-size", "320x200", "--from", "curvescroller",
                  "--to", "14", "--frames", list, "--frames-dir", dir + "/f", "--keys", "20000:esc", "sb16"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string v = Probe(video, "stream=nb_frames,duration", "v:0");
  ASSERT_EQ(Field(v, "nb_frames"), std::to_string(end - first));
  const auto decoded =
      RunProgram("/usr/bin/ffmpeg", {"-v", "error", "-i", video, "-vf",
                                     "select=eq(n\\,0)+eq(n\\," + std::to_string(end - first - 1) + ")",
                                     "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  const std::size_t frame_bytes = 320 * 200 * 3;
  ASSERT_EQ(decoded.out.size(), 2 * frame_bytes) << decoded.err;
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t> want;
    record::VideoScaler().Scale(ReadRawFrame(dir + "/f", i == 0 ? first : end - 1), 320, 200, want);
    EXPECT_TRUE(Bytes(decoded.out.substr(i * frame_bytes, frame_bytes)) == want)
        << (i == 0 ? "first" : "last");
  }
  EXPECT_NEAR(std::stod(Field(Probe(video, "stream=duration", "a:0"), "duration")),
              std::stod(Field(v, "duration")), 0.03);
}

// At 60 frames a second, frame k is the retrace a 60 Hz screen shows at
// k / 60 s: the last that began by then. In the curve scroller every
// retrace differs from its neighbours, so a frame picked one off shows.
TEST(Video, At60FramesASecondEachFrameIsTheRetraceShownAtItsTime) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::string dir = testing_support::MakeScratchDir("video_fps");
  const std::string video = dir + "/clip.mp4";
  const uint64_t first = record::FrameAt(13'000'000'000), end = record::FrameAt(15'000'000'000);
  const uint64_t k = 70;
  const uint64_t retrace = first + k * 25175000 / (359200 * 60);
  const auto r = RunProgram(kRecorder, {"--video", video, "--video-lossless", "--video-size", "320x200",
                                        "--video-fps", "60", "--from", "13", "--to", "15", "--frames",
                                        std::to_string(retrace), "--frames-dir", dir + "/f", "sb16"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string v = Probe(video, "stream=nb_frames,r_frame_rate", "v:0");
  EXPECT_EQ(Field(v, "r_frame_rate"), "60/1");
  // As many as begin before the clip's end.
  EXPECT_EQ(Field(v, "nb_frames"), std::to_string(((end - first) * 359200 * 60 + 25175000 - 1) / 25175000));
  const auto decoded = RunProgram(
      "/usr/bin/ffmpeg", {"-v", "error", "-i", video, "-vf", "select=eq(n\\," + std::to_string(k) + ")",
                          "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  std::vector<uint8_t> want;
  record::VideoScaler().Scale(ReadRawFrame(dir + "/f", retrace), 320, 200, want);
  EXPECT_TRUE(Bytes(decoded.out) == want) << "frame " << k << " is retrace " << retrace;
}

// A short clip as an animation (GIF at 50 frames a second, whose players
// take no shorter delay than 2 cs; animated WebP at the retrace rate, in ms):
// the frames a screen of that rate shows over the clip, at the default
// 640 x 480, and a frame in the middle the recorder's own frame scaled
// there, every colour its own (a palette of each frame's colours, no
// dithering). In the curve scroller every retrace differs from its
// neighbours, so a frame picked one off shows.
TEST(Video, AnAnimationsFramesAreTheRetracesShownAtItsRateInTheirOwnColours) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    const char* name;
    int fps;  // 0: the retrace rate
  };
  for (const Case& c : {Case{"clip.gif", 50}, Case{"clip.webp", 0}}) {
    SCOPED_TRACE(c.name);
    if (c.fps == 0 && (!fs::exists("/usr/bin/webpmux") || !fs::exists("/usr/bin/convert"))) {
      ADD_FAILURE() << "no webpmux or convert (packages webp, imagemagick)";
      continue;
    }
    const std::string dir = testing_support::MakeScratchDir(std::string("video_animation_") + c.name);
    const std::string video = dir + "/" + c.name;
    const uint64_t first = record::FrameAt(13'000'000'000), end = record::FrameAt(15'000'000'000);
    const uint64_t k = 70;
    const uint64_t retrace = c.fps ? first + k * 25175000 / (359200 * c.fps) : first + k;
    const auto r = RunProgram(kRecorder, {"--video", video, "--from", "13", "--to", "15", "--frames",
                                          std::to_string(retrace), "--frames-dir", dir + "/f", "sb16"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const uint64_t frames = c.fps ? ((end - first) * 359200 * c.fps + 25175000 - 1) / 25175000 : end - first;
    std::string decoded;
    if (c.fps) {
      const std::string v = Probe(video, "stream=codec_name,width,height,r_frame_rate", "v:0");
      EXPECT_EQ(Field(v, "codec_name"), "gif");
      EXPECT_EQ(Field(v, "width") + "x" + Field(v, "height"), "640x480");
      EXPECT_EQ(Field(v, "r_frame_rate"), std::to_string(c.fps) + "/1");
      const auto count = RunProgram("/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                                         "stream=nb_read_frames", "-of", "csv=p=0", video});
      EXPECT_EQ(count.out, std::to_string(frames) + "\n");
      decoded = RunProgram("/usr/bin/ffmpeg",
                           {"-v", "error", "-i", video, "-vf", "select=eq(n\\," + std::to_string(k) + ")",
                            "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
                    .out;
    } else {
      // ffmpeg reads no animated WebP: webpmux lists its frames, ImageMagick
      // draws them. Every frame differs, so none is merged with the next.
      const auto info = RunProgram("/usr/bin/webpmux", {"-info", video});
      ASSERT_EQ(info.exit_code, 0) << info.err;
      EXPECT_NE(info.out.find("Canvas size: 640 x 480"), std::string::npos) << info.out;
      EXPECT_NE(info.out.find("Number of frames: " + std::to_string(frames) + "\n"), std::string::npos)
          << info.out;
      // Each delay in whole ms, adding up to the clip's length.
      int64_t total_ms = 0;
      std::istringstream in(info.out);
      for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string number;
        int w, h, x, y, ms;
        std::string alpha;
        if (fields >> number >> w >> h >> alpha >> x >> y >> ms && number.back() == ':') {
          EXPECT_TRUE(ms == 14 || ms == 15) << line;
          total_ms += ms;
        }
      }
      EXPECT_NEAR(static_cast<double>(total_ms), (end - first) * 359200 / 25175.0, 1.5);
      decoded = RunProgram("/usr/bin/convert", {video, "-coalesce", "-delete", "0-" + std::to_string(k - 1),
                                                "-delete", "1--1", "-alpha", "off", "-depth", "8", "rgb:-"})
                    .out;
    }
    std::vector<uint8_t> want;
    record::VideoScaler().Scale(ReadRawFrame(dir + "/f", retrace), 640, 480, want);
    ASSERT_EQ(decoded.size(), want.size());
    EXPECT_TRUE(Bytes(decoded) == want) << "frame " << k << " is retrace " << retrace;
  }
}

// At a size of whole pixels every pixel of the show is k x k of its own
// colour, in RGB and in Y'CbCr planes, also where a second frame changes
// only some rows (the others kept from the first).
TEST(Video, WholePixelFramesHoldEachPixelKTimesKInItsColour) {
  pc::Picture picture{};
  for (std::size_t i = 0; i < pc::kScreenBytes; ++i)
    picture.pixels[i] = static_cast<uint8_t>((i * 7 + i / 320) % 256);
  for (std::size_t i = 0; i < pc::kDacBytes; ++i) picture.dac[i] = static_cast<uint8_t>((i * 5) % 64);
  pc::Picture second = picture;
  for (int x = 0; x < pc::kScreenWidth; ++x) second.pixels[100 * pc::kScreenWidth + x] = 3;
  for (const auto pixels : {record::VideoScaler::Pixels::kRgb, record::VideoScaler::Pixels::kYuv444}) {
    record::VideoScaler scaler(pixels);
    std::vector<uint8_t> frame;
    for (const pc::Picture* p : {&picture, &second}) {
      scaler.Scale(*p, 960, 600, frame);
      ASSERT_EQ(frame.size(), 960u * 600 * 3);
      for (int y = 0; y < 600; y += 7) {
        for (int x = 0; x < 960; x += 5) {
          const uint8_t* c = p->dac + 3 * p->pixels[(y / 3) * pc::kScreenWidth + x / 3];
          const uint32_t argb = 0xFF000000u | uint32_t{pc::DacTo8Bit(c[0])} << 16 |
                                uint32_t{pc::DacTo8Bit(c[1])} << 8 | pc::DacTo8Bit(c[2]);
          uint8_t want[3];
          if (pixels == record::VideoScaler::Pixels::kRgb)
            picture::ArgbToRgb(&argb, 1, want);
          else
            record::ArgbToYuv(&argb, 1, &want[0], &want[1], &want[2]);
          const std::size_t at = static_cast<std::size_t>(y) * 960 + x;
          for (int ch = 0; ch < 3; ++ch) {
            const uint8_t got =
                pixels == record::VideoScaler::Pixels::kRgb ? frame[at * 3 + ch] : frame[ch * 960 * 600 + at];
            ASSERT_EQ(got, want[ch]) << "x " << x << " y " << y << " channel " << ch;
          }
        }
      }
    }
  }
}

// Y'CbCr of the colours that matter, as BT.709 in TV range gives them.
TEST(Video, YuvOfBlackWhiteAndTheShowsBlue) {
  struct Case {
    uint32_t argb;
    uint8_t y, cb, cr;
  };
  for (const Case& c : {Case{0xFF000000, 16, 128, 128}, Case{0xFFFFFFFF, 235, 128, 128},
                        Case{0xFF0000FF, 32, 240, 118}, Case{0xFFFF0000, 63, 102, 240}}) {
    uint8_t y, cb, cr;
    record::ArgbToYuv(&c.argb, 1, &y, &cb, &cr);
    EXPECT_EQ(y, c.y) << std::hex << c.argb;
    EXPECT_EQ(cb, c.cb) << std::hex << c.argb;
    EXPECT_EQ(cr, c.cr) << std::hex << c.argb;
  }
}

TEST(Video, WithoutFfmpegOnThePathSaysSoInOneLineAndEndsWith1) {
  const std::string dir = testing_support::MakeScratchDir("video_no_ffmpeg");
  const std::string video = dir + "/show.mp4";
  // PATH names only the new scratch folder, so the recorder's search for ffmpeg fails even where
  // it is installed, and the test needs no skip. env and the recorder are given by path and still
  // start.
  const auto r = RunProgram("/usr/bin/env", {"PATH=" + dir, kRecorder, "--video", video, "nosound"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.out.empty()) << "the show does not start";
  EXPECT_FALSE(fs::exists(video));
}

}  // namespace

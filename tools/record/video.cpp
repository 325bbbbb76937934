#include "video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "outputs.h"
#include "hosts/picture/colours.h"
#include "hosts/picture/layout.h"

extern char** environ;

namespace record {
namespace {

// The retrace rate of mode 13h as ffmpeg takes it: 25175000 / (800 * 449).
constexpr const char* kFrameRate = "25175000/359200";

// Starts `argv` with its standard input from `in_fd` (or /dev/null for -1).
int Spawn(const std::vector<std::string>& argv, int in_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // A group of its own: Ctrl+C reaches the recorder, which stops ffmpeg
  // before it could finish a file.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool Succeeded(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs argv with no input to its end; true when it succeeded.
bool RunToEnd(const std::vector<std::string>& argv) {
  const int pid = Spawn(argv, -1);
  if (pid < 0) return false;
  SetChild(pid);
  const bool ok = Succeeded(pid);
  SetChild(-1);
  return ok;
}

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
// hardware decoder takes. Lossless is H.264 over RGB itself (libx264rgb at
// quantiser 0), or VP9 lossless over planar RGB in WebM.
struct Format {
  const char* extension;
  const char* muxer;
  std::vector<std::string> video, full_colour, compatible, lossless_video, audio;
  bool faststart;
};

const std::vector<Format>& Formats() {
  static const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "16"};
  static const std::vector<std::string> h264_444 = {"-pix_fmt", "yuv444p"};
  static const std::vector<std::string> h264_420 = {"-profile:v", "high", "-pix_fmt", "yuv420p"};
  static const std::vector<std::string> h264_rgb = {"-c:v", "libx264rgb", "-preset",  "veryfast",
                                                    "-qp",  "0",          "-pix_fmt", "rgb24"};
  static const std::vector<std::string> aac = {"-c:a", "aac", "-b:a", "192k"};
  static const std::vector<Format> formats = {
      {".mp4", "mp4", h264, h264_444, h264_420, h264_rgb, aac, true},
      {".m4v", "mp4", h264, h264_444, h264_420, h264_rgb, aac, true},
      {".mov", "mov", h264, h264_444, h264_420, h264_rgb, aac, true},
      {".mkv", "matroska", h264, h264_444, h264_420, h264_rgb, aac, false},
      {".webm",
       "webm",
       {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-row-mt", "1", "-deadline", "realtime", "-cpu-used",
        "8"},
       {"-pix_fmt", "yuv444p"},
       {"-pix_fmt", "yuv420p"},
       {"-c:v", "libvpx-vp9", "-lossless", "1", "-row-mt", "1", "-deadline", "realtime", "-cpu-used", "8",
        "-pix_fmt", "gbrp"},
       {"-c:a", "libopus", "-b:a", "192k"},
       false},
  };
  return formats;
}

const Format* FormatFor(const std::string& path) {
  for (const Format& f : Formats()) {
    if (EndsWith(path, f.extension)) return &f;
  }
  return nullptr;
}

// The colour tags of what is encoded: an RGB stream has none to give.
std::vector<std::string> PictureArgs(const Format& format, const VideoChoice& choice) {
  std::vector<std::string> args;
  if (!choice.lossless) {
    // An HD-sized picture is taken as BT.709 by players: convert and tag it so.
    args = {"-vf",
            "scale=out_color_matrix=bt709:out_range=tv:threads=0",
            "-color_primaries",
            "bt709",
            "-color_trc",
            "bt709",
            "-colorspace",
            "bt709"};
  }
  const auto& codec = choice.lossless ? format.lossless_video : format.video;
  args.insert(args.end(), codec.begin(), codec.end());
  if (!choice.lossless) {
    const auto& colour = choice.compatible ? format.compatible : format.full_colour;
    args.insert(args.end(), colour.begin(), colour.end());
  }
  return args;
}

}  // namespace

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
  for (const Format& f : Formats()) list += (list.empty() ? "" : ", ") + std::string(f.extension);
  return list;
}

bool KnownVideoExtension(const std::string& path) { return FormatFor(path) != nullptr; }

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    // An empty entry is the current folder. (Made in one expression: GCC 12
    // warns falsely of an overlap when "." is assigned over the substring.)
    const std::string dir = colon > start ? dirs.substr(start, colon - start) : std::string(".");
    const std::string candidate = dir + "/" + program;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = colon + 1;
  }
  return "";
}

void VideoScaler::Scale(const pc::Picture& snapshot, int width, int height, std::vector<uint8_t>& rgb) {
  if (width != width_ || height != height_) {
    // The window's picture in a drawable of the video's size: the largest
    // whole-pixel scale, a linear fit to the 4:3 area, black bars around a
    // size of another shape.
    layout_ = picture::LayoutFor(width, height);
    scaler_.Configure(layout_.picture.w, layout_.picture.h, layout_.scale_x, layout_.scale_y);
    scaled_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    width_ = width;
    height_ = height;
  }
  picture::PictureToArgb(snapshot, argb_);
  // Every frame whole: a video has no earlier frame to keep rows from.
  scaler_.Draw(argb_, picture::RowSpans::Whole(),
               scaled_.data() + layout_.picture.y * width + layout_.picture.x, width);
  rgb.resize(scaled_.size() * 3);
  picture::ArgbToRgb(scaled_.data(), scaled_.size(), rgb.data());
}

void VideoRecording::Start(const std::string& path, const VideoChoice& choice, vhost::Options& options) {
  path_ = path;
  choice_ = choice;
  const Format* format = FormatFor(path);
  if (!format) Fail("unknown video extension in " + path + " (use " + VideoExtensions() + ")");
  ffmpeg_ = FindOnPath("ffmpeg");
  if (ffmpeg_.empty()) Fail("--video needs ffmpeg, and there is no ffmpeg on PATH");
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    FailWriting(path);
  }
  // A container is finished by seeking back into it: a pipe or a device
  // cannot take one.
  if (WrittenInPlace(path)) Fail("cannot write " + path + ": a video goes to a file, not a pipe or device");
  output_tmp_ = MakeTemporary(path, format->extension);
  video_tmp_ = MakeTemporary(path, ".mkv");
  if (output_tmp_.empty() || video_tmp_.empty()) FailWriting(path);

  // The container and codecs tried on a moment of black and silence, so that
  // a missing encoder or a container that refuses them is known now, not
  // after the whole show.
  std::vector<std::string> probe = {ffmpeg_,       "-hide_banner",
                                    "-loglevel",   "error",
                                    "-nostdin",    "-y",
                                    "-f",          "rawvideo",
                                    "-pix_fmt",    "rgb24",
                                    "-video_size", "64x48",
                                    "-framerate",  kFrameRate,
                                    "-t",          "0.1",
                                    "-i",          "/dev/zero",
                                    "-f",          "s16le",
                                    "-ar",         std::to_string(pc::kAudioRate),
                                    "-ac",         "2",
                                    "-t",          "0.1",
                                    "-i",          "/dev/zero"};
  const std::vector<std::string> picture = PictureArgs(*format, choice);
  probe.insert(probe.end(), picture.begin(), picture.end());
  probe.insert(probe.end(), format->audio.begin(), format->audio.end());
  probe.insert(probe.end(), {"-f", format->muxer, output_tmp_});
  if (!RunToEnd(probe)) {
    const auto codec = std::find(picture.begin(), picture.end(), "-c:v") + 1;
    Fail("ffmpeg cannot write " + path + " (" + format->muxer + " with " + *codec + " and " +
         format->audio[1] + "; its message is above)");
  }

  audio_.OpenTemporary(path, pc::kAudioRate);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  // The pictures first, to a file of their own; the music joins them once
  // the show has ended and its samples are complete.
  const std::string size = std::to_string(choice.width) + "x" + std::to_string(choice.height);
  std::vector<std::string> argv = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-y",
                                   "-f",    "rawvideo",     "-pix_fmt",  "rgb24", "-video_size",
                                   size,    "-framerate",   kFrameRate,  "-i",    "pipe:0"};
  argv.insert(argv.end(), picture.begin(), picture.end());
  argv.insert(argv.end(), {"-an", "-f", "matroska", video_tmp_});
  pid_ = Spawn(argv, fds[0]);
  ::close(fds[0]);
  if (pid_ < 0) Fail("cannot start " + ffmpeg_);
  SetChild(pid_);
  pipe_ = fds[1];

  auto frame_hook = options.on_frame;
  const bool hook_all = options.frames_all;
  const std::set<uint64_t> hook_frames = options.frames;
  options.frames_all = true;
  options.on_frame = [this, frame_hook, hook_all, hook_frames](uint64_t n, const pc::Picture& picture) {
    if (frame_hook && (hook_all || hook_frames.count(n))) frame_hook(n, picture);
    AddFrame(picture);
  };
  auto audio_hook = options.on_audio;
  options.on_audio = [this, audio_hook](const float* samples, std::size_t frames) {
    if (audio_hook) audio_hook(samples, frames);
    audio_.Write(samples, frames);
  };
}

void VideoRecording::AddFrame(const pc::Picture& picture) {
  scaler_.Scale(picture, choice_.width, choice_.height, scaled_);
  const uint8_t* p = scaled_.data();
  std::size_t left = scaled_.size();
  while (left > 0) {
    const ssize_t n = ::write(pipe_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("ffmpeg stopped while encoding the pictures for " + path_ + " (its message is above)");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void VideoRecording::Finish(bool with_music) {
  ::close(pipe_);
  pipe_ = -1;
  const bool pictures_ok = Succeeded(pid_);
  SetChild(-1);
  pid_ = -1;
  if (!pictures_ok) Fail("ffmpeg could not encode the pictures for " + path_ + " (its message is above)");
  audio_.Close();
  const Format& format = *FormatFor(path_);
  std::vector<std::string> argv = {ffmpeg_,    "-hide_banner", "-loglevel", "error",
                                   "-nostdin", "-y",           "-i",        video_tmp_};
  if (with_music) argv.insert(argv.end(), {"-i", audio_.TemporaryPath()});
  argv.insert(argv.end(), {"-map", "0:v", "-c:v", "copy"});
  if (with_music) {
    argv.insert(argv.end(), {"-map", "1:a"});
    argv.insert(argv.end(), format.audio.begin(), format.audio.end());
  }
  if (format.faststart) argv.insert(argv.end(), {"-movflags", "+faststart"});
  argv.insert(argv.end(), {"-f", format.muxer, output_tmp_});
  if (!RunToEnd(argv)) Fail("ffmpeg could not write " + path_ + " (its message is above)");
  Remove(video_tmp_);
  Remove(audio_.TemporaryPath());
  video_tmp_.clear();
  if (!Keep(output_tmp_, path_)) FailWriting(path_);
  output_tmp_.clear();
}

VideoRecording::~VideoRecording() {
  if (pipe_ >= 0) ::close(pipe_);
  if (pid_ >= 0) Succeeded(pid_);
  if (!video_tmp_.empty()) Remove(video_tmp_);
  if (!output_tmp_.empty()) Remove(output_tmp_);
}

}  // namespace record

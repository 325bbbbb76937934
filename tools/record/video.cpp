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

#include "platform/picture/colours.h"
#include "platform/picture/layout.h"

extern char** environ;

namespace record {
namespace {

// The retrace rate of mode 13h as ffmpeg takes it: 25175000 / (800 * 449).
constexpr const char* kFrameRate = "25175000/359200";
std::string TemporaryBeside(const std::string& path, const char* suffix) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (dir.empty()) dir = ".";
  std::string name = (dir / ".dramor-record-XXXXXX").string() + suffix;
  const int fd = ::mkstemps(name.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) return "";
  ::close(fd);
  return name;
}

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
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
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

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  }
  return true;
}

}  // namespace

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(start, colon - start);
    if (dir.empty()) dir = ".";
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

void VideoScaler::Scale(const pc::Picture& snapshot, std::vector<uint8_t>& rgb) {
  if (scaled_.empty()) {
    // The window's picture at the video's size: 960 x 720 is 3 x 3 whole
    // pixels (960 x 600), then rows fitted linearly to 720.
    const picture::Layout layout = picture::LayoutFor(kVideoWidth, kVideoHeight);
    scaler_.Configure(layout.picture.w, layout.picture.h, layout.scale_x, layout.scale_y);
    scaled_.resize(static_cast<std::size_t>(kVideoWidth) * kVideoHeight);
  }
  picture::PictureToArgb(snapshot, argb_);
  // Every frame whole: a video has no earlier frame to keep rows from.
  bool all_rows[pc::kScreenHeight];
  std::fill(std::begin(all_rows), std::end(all_rows), true);
  scaler_.Draw(argb_, all_rows, scaled_.data(), kVideoWidth);
  rgb.resize(scaled_.size() * 3);
  picture::ArgbToRgb(scaled_.data(), scaled_.size(), rgb.data());
}

bool VideoRecording::Start(const std::string& path, vhost::Options& options) {
  path_ = path;
  ffmpeg_ = FindOnPath("ffmpeg");
  if (ffmpeg_.empty()) {
    std::fprintf(stderr, "dramor-record: --video needs ffmpeg, and there is no ffmpeg on PATH\n");
    return false;
  }
  video_tmp_ = TemporaryBeside(path, ".mp4");
  audio_tmp_ = TemporaryBeside(path, ".wav");
  if (video_tmp_.empty() || audio_tmp_.empty() || !audio_.Open(audio_tmp_, 48000)) {
    std::fprintf(stderr, "dramor-record: cannot write beside %s\n", path.c_str());
    RemoveTemporaries();
    return false;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "dramor-record: cannot start ffmpeg: %s\n", std::strerror(errno));
    RemoveTemporaries();
    return false;
  }
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  // The pictures first, to a file of their own; the music joins them once
  // the show has ended and its samples are complete.
  const std::vector<std::string> argv = {
      ffmpeg_, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
      "-video_size", "960x720", "-framerate", kFrameRate, "-i", "pipe:0",
      // A 720-line picture is taken as HD by players: tag and convert it so.
      "-vf", "scale=out_color_matrix=bt709:out_range=tv:threads=0,format=yuv420p", "-color_primaries",
      "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-c:v", "libx264", "-preset", "veryfast",
      "-crf", "16", "-pix_fmt", "yuv420p", "-an", video_tmp_};
  pid_ = Spawn(argv, fds[0]);
  ::close(fds[0]);
  if (pid_ < 0) {
    ::close(fds[1]);
    std::fprintf(stderr, "dramor-record: cannot start %s\n", ffmpeg_.c_str());
    RemoveTemporaries();
    return false;
  }
  pipe_ = fds[1];
  // A failing ffmpeg closes its end: the write reports it instead of a signal.
  ::signal(SIGPIPE, SIG_IGN);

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
  return true;
}

void VideoRecording::AddFrame(const pc::Picture& picture) {
  if (write_failed_) return;
  scaler_.Scale(picture, scaled_);
  const uint8_t* p = scaled_.data();
  std::size_t left = scaled_.size();
  while (left > 0) {
    const ssize_t n = ::write(pipe_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_failed_ = true;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool VideoRecording::Finish(bool with_music) {
  ::close(pipe_);
  pipe_ = -1;
  const bool pictures_ok = Succeeded(pid_) && !write_failed_;
  pid_ = -1;
  const bool audio_ok = audio_.Close();
  if (!pictures_ok || !audio_ok) {
    std::fprintf(stderr, "dramor-record: ffmpeg could not encode the pictures for %s\n", path_.c_str());
    RemoveTemporaries();
    return false;
  }
  std::vector<std::string> argv = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-y", "-i", video_tmp_};
  if (with_music) argv.insert(argv.end(), {"-i", audio_tmp_});
  argv.insert(argv.end(), {"-map", "0:v", "-c:v", "copy"});
  if (with_music) {
    argv.insert(argv.end(), {"-map", "1:a"});
    // AAC where the container takes it; other containers pick their own.
    if (EndsWith(path_, ".mp4") || EndsWith(path_, ".m4v") || EndsWith(path_, ".mov") ||
        EndsWith(path_, ".mkv")) {
      argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
  }
  if (EndsWith(path_, ".mp4") || EndsWith(path_, ".m4v") || EndsWith(path_, ".mov")) {
    argv.insert(argv.end(), {"-movflags", "+faststart"});
  }
  argv.push_back(path_);
  const int pid = Spawn(argv, -1);
  const bool ok = pid >= 0 && Succeeded(pid);
  RemoveTemporaries();
  if (!ok) std::fprintf(stderr, "dramor-record: ffmpeg could not write %s\n", path_.c_str());
  return ok;
}

void VideoRecording::RemoveTemporaries() {
  if (!video_tmp_.empty()) std::remove(video_tmp_.c_str());
  if (!audio_tmp_.empty()) std::remove(audio_tmp_.c_str());
  video_tmp_.clear();
  audio_tmp_.clear();
}

VideoRecording::~VideoRecording() {
  if (pipe_ >= 0) ::close(pipe_);
  if (pid_ >= 0) Succeeded(pid_);
  RemoveTemporaries();
}

}  // namespace record

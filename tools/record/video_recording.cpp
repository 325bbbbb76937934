#include "video_recording.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "os/files.h"
#include "os/process.h"
#include "outputs.h"
#include "processes.h"
#include "pc/host.h"
#include "silent_run.h"

namespace record {

// Lock-free atomics only: they work across processes in shared memory.
struct VideoRecording::Shared {
  sem_t turns;
  std::atomic<uint64_t> frames_done{0};
  std::atomic<int> failed{0};
  char message[1024] = {};
  char detail[8192] = {};
};

namespace {

constexpr std::size_t kJoinChunk = 1 << 20;

VideoRecording::Shared* worker_shared = nullptr;

void ReportToRecorder(const std::string& message, const std::string& detail) {
  if (!worker_shared || worker_shared->failed.exchange(1) != 0) return;
  std::strncpy(worker_shared->message, message.c_str(), sizeof worker_shared->message - 1);
  std::strncpy(worker_shared->detail, detail.c_str(), sizeof worker_shared->detail - 1);
}

bool WriteAll(int fd, const uint8_t* p, std::size_t left) {
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Runs argv with no input to its end, its messages to standard error; true
// when it succeeded.
bool RunToEnd(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv);
  return pid >= 0 && Succeeded(pid);
}

std::string Seconds(uint64_t frames, int fps) {
  char text[64];
  std::snprintf(
      text, sizeof text, "%.9f",
      fps ? static_cast<double>(frames) / fps : static_cast<double>(frames) * 359200.0 / 25175000.0);
  return text;
}

}  // namespace

void CheckVideoAvailable() {}

void VideoRecording::Start(const std::string& path, const VideoChoice& choice, int jobs,
                           vhost::Options& options) {
  path_ = path;
  format_ = FormatFor(path);
  if (!format_) Fail("unknown video extension in " + path + " (use " + VideoExtensions() + ")");
  choice_ = ChoiceFor(*format_, choice);
  const bool animation = !format_->animation.empty();
  ffmpeg_ = FindOnPath("ffmpeg");
  // Else one beside the recorder, where a user may put a copy of their own.
  const std::string self = os::ProgramPath();
  const std::string beside =
      (std::filesystem::path(self).parent_path() / os::ProgramFileName("ffmpeg")).generic_string();
  if (ffmpeg_.empty() && !self.empty() && os::Runnable(beside)) ffmpeg_ = beside;
  if (ffmpeg_.empty()) Fail("--video needs ffmpeg, and there is no ffmpeg on PATH or beside dramor-record");
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    FailWriting(path);
  }
  // A container is finished by seeking back into it: a pipe or a device
  // cannot take one.
  if (WrittenInPlace(path)) Fail("cannot write " + path + ": a video goes to a file, not a pipe or device");
  output_tmp_ = MakeTemporary(path, format_->extension);
  if (output_tmp_.empty()) FailWriting(path);

  // The container and codecs tried on a moment of black and silence, so that
  // a missing encoder or a container that refuses them is known now, not
  // after the whole show.
  std::vector<std::string> probe = {
      ffmpeg_, "-hide_banner", "-loglevel", "error",      "-nostdin", "-y", "-f",  "rawvideo", "-pix_fmt",
      "rgb24", "-video_size",  "64x48",     "-framerate", kFrameRate, "-t", "0.1", "-i",       "/dev/zero"};
  // An animation has no sound, and its encoder is the join's.
  if (!animation)
    probe.insert(probe.end(), {"-f", "s16le", "-ar", std::to_string(pc::kAudioRate), "-ac", "2", "-t", "0.1",
                               "-i", "/dev/zero"});
  const std::vector<std::string> picture = animation ? format_->animation : PictureArgs(*format_, choice_);
  probe.insert(probe.end(), picture.begin(), picture.end());
  probe.insert(probe.end(), format_->audio.begin(), format_->audio.end());
  probe.insert(probe.end(), {"-f", format_->muxer, output_tmp_});
  if (!RunToEnd(probe)) {
    const auto codec = std::find(picture.begin(), picture.end(), "-c:v") + 1;
    Fail("ffmpeg cannot write " + path + " (" + format_->muxer + " with " + *codec +
         (animation ? "" : " and " + format_->audio[1]) + "; its message is above)");
  }

  const ShowExtent extent = MeasureShow(options);
  if (extent.frames == 0) Fail("cannot run the show to measure it for " + path);
  // A clip is cut on the show's frames: from the first shown at or after
  // its start to the last before its end.
  auto frame_of = [&extent](const std::string& point, uint64_t none) -> uint64_t {
    if (point.empty()) return none;
    const int64_t t = ShowPointTime(point);
    if (t >= 0) return std::min(FrameAt(t), extent.frames);
    for (const auto& [scene, at] : extent.scenes) {
      if (::strcasecmp(scene.c_str(), point.c_str()) == 0) return std::min(FrameAt(at), extent.frames);
    }
    Fail("the show does not reach the scene " + point + " with these words and keys");
  };
  first_frame_ = frame_of(choice_.from, 0);
  const uint64_t end = frame_of(choice_.to, extent.frames);
  if (first_frame_ >= end) {
    Fail(choice_.to.empty() ? "--from " + choice_.from + " is at or past the show's end"
                            : "--from " + choice_.from + " is not before --to " + choice_.to);
  }
  // At a frame rate of its own, as many frames as fit before the clip's end.
  frames_ =
      choice_.fps
          ? static_cast<uint64_t>(
                (static_cast<__int128>(end - first_frame_) * 359200 * choice_.fps + 25175000 - 1) / 25175000)
          : end - first_frame_;
  if (jobs <= 0) jobs = UsableProcessors();
  parts_ = PlanParts(frames_, jobs);
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const std::string part = MakeTemporary(path, ".nut");
    if (part.empty()) FailWriting(path);
    part_paths_.push_back(part);
  }
  StartWorkers(ScriptOf(options), std::min<int>(jobs, static_cast<int>(parts_.size())));
  if (!format_->audio_muxer) return;
  music_tmp_ = MakeTemporary(path, std::string(".music") + format_->extension);
  if (music_tmp_.empty()) FailWriting(path);
  // The music goes to its encoder as the show plays it, through a pipe (not
  // a WAV on disk, larger than the whole video); opened after the workers
  // are forked, so that none holds it open.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  music_ = StartMusic(fds[0]);
  ::close(fds[0]);
  audio_.Open("/dev/fd/" + std::to_string(fds[1]), pc::kAudioRate);
  ::close(fds[1]);
  audio_.NameInMessages(path);
  audio_.OnWriteFailure([this] {
    Succeeded(music_);
    FfmpegFailed(music_messages_, "encode the music for");
  });

  auto audio_hook = options.on_audio;
  // The music of the clip's frames: from the first frame's start to the end
  // of its last, in samples.
  auto sample_of = [](uint64_t frame) {
    return static_cast<uint64_t>(static_cast<__int128>(frame) * 359200 * pc::kAudioRate / 25175000);
  };
  const uint64_t first_sample = sample_of(first_frame_), end_sample = sample_of(end);
  options.on_audio = [this, audio_hook, first_sample, end_sample, at = uint64_t{0}](
                         const float* samples, std::size_t frames) mutable {
    if (audio_hook) audio_hook(samples, frames);
    const uint64_t from = std::max(at, first_sample), to = std::min(at + frames, end_sample);
    if (from < to)
      audio_.Write(samples + (from - at) * pc::kAudioChannels, static_cast<std::size_t>(to - from));
    at += frames;
  };
}

void VideoRecording::StartWorkers(const vhost::Options& script, int jobs) {
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) Fail(std::string("cannot start the video's workers: ") + std::strerror(errno));
  shared_ = new (memory) Shared;
  // The recorder's frames come as the encoder takes them: Y'CbCr made from
  // the scaled colours (cheaper than ffmpeg's conversion of RGB), or RGB for
  // a lossless video.
  const bool yuv = !choice_.lossless;
  std::vector<std::string> encoder = {
      ffmpeg_,       "-hide_banner",
      "-loglevel",   "error",
      "-f",          "rawvideo",
      "-pix_fmt",    yuv ? "yuv444p" : "rgb24",
      "-video_size", std::to_string(choice_.width) + "x" + std::to_string(choice_.height),
      "-framerate",  choice_.fps ? std::to_string(choice_.fps) : std::string(kFrameRate),
      "-i",          "pipe:0"};
  // A few threads an encoder: more, in as many encoders as processors,
  // would spend the processors' time waking each other (futexes).
  const int threads = std::max(2, (3 * UsableProcessors() + 2 * jobs - 1) / (2 * jobs));
  const std::vector<std::string> picture =
      yuv ? YuvPictureArgs(*format_, choice_, threads) : PictureArgs(*format_, choice_, threads);
  encoder.insert(encoder.end(), picture.begin(), picture.end());
  // NUT keeps each frame's time exactly (in 1/retrace-rate units), and is
  // written without seeking back: to standard output, so that ffmpeg's
  // messages name no temporary.
  encoder.insert(encoder.end(), {"-an", "-f", "nut", "pipe:1"});

  // A process a part, each forked before this process runs the show (which
  // leaves its globals changed), and `jobs` of them at work at a time.
  ::sem_init(&shared_->turns, 1, static_cast<unsigned>(jobs));
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    workers_.push_back(Fork(&ReportToRecorder, [&] {
      worker_shared = shared_;
      while (::sem_wait(&shared_->turns) != 0 && errno == EINTR) {
      }
      MakePart(k, script, encoder);
      ::sem_post(&shared_->turns);
    }));
  }
}

void VideoRecording::MakePart(std::size_t k, const vhost::Options& script,
                              const std::vector<std::string>& encoder) {
  // The show's text is the recorder's own run's to print.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, 1);
  VideoScaler scaler(choice_.lossless ? VideoScaler::Pixels::kRgb : VideoScaler::Pixels::kYuv444);
  std::vector<uint8_t> frame;
  {
    const PartRange range = parts_[k];
    const int out = ::open(part_paths_[k].c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) FailWriting(path_);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    const int messages = MessageFile();
    const pid_t pid = Spawn(encoder, {fds[0], out, messages, {}});
    ::close(fds[0]);
    ::close(out);
    if (pid < 0) Fail("cannot start " + ffmpeg_);
    int pipe = fds[1];
    vhost::Options o = script;
    o.frames_all = true;
    // The video's frames of the part, each the retrace its time falls in.
    uint64_t next = range.first;
    const uint64_t end = range.first + range.count;
    o.on_frame = [&](uint64_t n, const pc::Picture& picture) {
      if (next >= end || n != SourceRetrace(next)) return;
      scaler.Scale(picture, choice_.width, choice_.height, frame);
      for (; next < end && SourceRetrace(next) == n; ++next) {
        if (!WriteAll(pipe, frame.data(), frame.size())) {
          Succeeded(pid);
          FfmpegFailed(messages, "encode the pictures for");
        }
        shared_->frames_done.fetch_add(1, std::memory_order_relaxed);
      }
      if (next == end) {
        ::close(pipe);
        pipe = -1;
        if (!Succeeded(pid)) FfmpegFailed(messages, "encode the pictures for");
        // The rest of the show is no part's: the next worker takes the turn
        // now, and this process, which owns nothing, ends here.
        ::sem_post(&shared_->turns);
        ::_exit(0);
      }
    };
    vhost::Run(o, &show::Main);
    // Every run of the show is the same: one that ends sooner is a fault.
    if (pipe >= 0)
      Fail("the show ended before frame " + std::to_string(SourceRetrace(end - 1)) + " in a run of its own");
    ::close(messages);
  }
}

uint64_t VideoRecording::SourceRetrace(uint64_t k) const {
  // A screen of that rate shows, at frame k's time k / fps, the retrace
  // that began last.
  if (choice_.fps == 0) return first_frame_ + k;
  return first_frame_ + static_cast<uint64_t>(static_cast<__int128>(k) * 25175000 /
                                              (static_cast<__int128>(359200) * choice_.fps));
}

void VideoRecording::FfmpegFailed(int messages, const std::string& what) {
  const std::string text = ReadMessages(messages);
  if (SaysDiskFull(text)) {
    errno = ENOSPC;
    FailWriting(path_);
  }
  Fail("ffmpeg could not " + what + " " + path_ + " (its message is above)", text);
}

pid_t VideoRecording::StartMusic(int in) {
  std::vector<std::string> argv = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-y",
                                   "-f",    "wav",          "-i",        "pipe:0"};
  argv.insert(argv.end(), format_->audio.begin(), format_->audio.end());
  argv.insert(argv.end(), {"-f", format_->audio_muxer, music_tmp_});
  music_messages_ = MessageFile();
  const pid_t pid = Spawn(argv, {in, -1, music_messages_, {}});
  if (pid < 0) Fail("cannot start " + ffmpeg_);
  return pid;
}

void VideoRecording::WaitForParts(Progress& progress) {
  std::vector<bool> ended(workers_.size(), false);
  std::size_t left = workers_.size();
  while (left > 0) {
    for (std::size_t i = 0; i < workers_.size(); ++i) {
      bool ok = false;
      if (ended[i] || !Ended(workers_[i], ok)) continue;
      ended[i] = true;
      --left;
      if (!ok) {
        if (shared_->failed) Fail(shared_->message, shared_->detail);
        Fail("a process making the pictures of " + path_ + " ended unexpectedly");
      }
    }
    progress.Work("encoding", shared_->frames_done, frames_);
    if (left > 0) ::usleep(50000);
  }
  workers_.clear();
}

void VideoRecording::Finish(bool with_music, Progress& progress) {
  if (music_ >= 0) audio_.Close();
  WaitForParts(progress);
  if (music_ >= 0 && !Succeeded(music_)) FfmpegFailed(music_messages_, "encode the music for");
  music_ = -1;
  Join(with_music && format_->audio_muxer, progress);
}

void VideoRecording::Join(bool with_music, Progress& progress) {
  // Each part reaches ffmpeg through a pipe of its own, fed from its file in
  // turn: the file gives back its disk space as it is read, so that the
  // parts and the joined file take the output's size once, not twice.
  std::vector<int> readers, writers;
  int highest = 2;
  for (std::size_t i = 0; i <= parts_.size(); ++i) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
    readers.push_back(fds[0]);
    writers.push_back(fds[1]);
    highest = std::max({highest, fds[0], fds[1]});
  }
  Streams streams;
  const int messages = MessageFile();
  streams.err = messages;
  highest = std::max(highest, messages);
  std::string list = "ffconcat version 1.0\n";
  for (std::size_t i = 0; i <= parts_.size(); ++i) {
    const int target = highest + 1 + static_cast<int>(i);
    streams.inherited.push_back({readers[i], target});
    if (i < parts_.size())
      list += "file '/dev/fd/" + std::to_string(target) + "'\nduration " +
              Seconds(parts_[i].count, choice_.fps) + "\n";
  }
  std::vector<std::string> argv = {
      ffmpeg_, "-hide_banner", "-loglevel",
      "error", "-nostdin",     "-y",
      "-f",    "concat",       "-safe",
      "0",     "-i",           "/dev/fd/" + std::to_string(highest + 1 + static_cast<int>(parts_.size()))};
  if (with_music) argv.insert(argv.end(), {"-i", music_tmp_});
  argv.insert(argv.end(), {"-map", "0:v"});
  // An animation's one palette or encoder takes every frame again; a
  // video's parts are joined as they are.
  const std::vector<std::string> encode =
      format_->animation.empty() ? ColourTags(choice_) : format_->animation;
  if (format_->animation.empty()) argv.insert(argv.end(), {"-c:v", "copy"});
  argv.insert(argv.end(), encode.begin(), encode.end());
  if (with_music) argv.insert(argv.end(), {"-map", "1:a", "-c:a", "copy"});
  if (format_->faststart) argv.insert(argv.end(), {"-movflags", "+faststart"});
  argv.insert(argv.end(), {"-f", format_->muxer, output_tmp_});
  const pid_t pid = Spawn(argv, streams);
  for (int fd : readers) ::close(fd);
  if (pid < 0) Fail("cannot start " + ffmpeg_);
  const int list_pipe = writers.back();
  if (!WriteAll(list_pipe, reinterpret_cast<const uint8_t*>(list.data()), list.size())) {
    Succeeded(pid);
    FfmpegFailed(messages, "write");
  }
  ::close(list_pipe);

  uint64_t total = 0, fed = 0;
  for (const std::string& part : part_paths_) {
    struct stat st;
    if (::stat(part.c_str(), &st) == 0) total += static_cast<uint64_t>(st.st_size);
  }
  std::vector<uint8_t> chunk(kJoinChunk);
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const int in = ::open(part_paths_[i].c_str(), O_RDWR | O_CLOEXEC);
    if (in < 0) FailWriting(path_);
    off_t at = 0;
    ssize_t n;
    while ((n = ::read(in, chunk.data(), chunk.size())) > 0) {
      if (!WriteAll(writers[i], chunk.data(), static_cast<std::size_t>(n))) {
        Succeeded(pid);
        FfmpegFailed(messages, "write");
      }
      // Where the file system cannot punch holes the part goes at its end.
      ::fallocate(in, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, n);
      at += n;
      fed += static_cast<uint64_t>(n);
      progress.Work("joining", fed, total);
    }
    ::close(in);
    ::close(writers[i]);
    Remove(part_paths_[i]);
  }
  part_paths_.clear();
  if (!Succeeded(pid)) FfmpegFailed(messages, "write");
  ::close(messages);
  Remove(music_tmp_);
  music_tmp_.clear();
  if (!Keep(output_tmp_, path_)) FailWriting(path_);
  output_tmp_.clear();
}

VideoRecording::~VideoRecording() {
  for (const std::string& part : part_paths_) Remove(part);
  if (!music_tmp_.empty()) Remove(music_tmp_);
  if (!output_tmp_.empty()) Remove(output_tmp_);
}

}  // namespace record

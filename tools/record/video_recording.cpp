#include "video_recording.h"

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

namespace {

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
  const std::string beside = os::Utf8Of(os::PathOf(self).parent_path() / os::ProgramFileName("ffmpeg"));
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
  // after the whole show. Both read the zeros of one small file (a system
  // without a device of zeros has one too).
  // Three pictures, and more than the sound's 0.1 s (19200 bytes); small
  // beside any real output.
  constexpr std::size_t kProbeBytes = 64 * 48 * 3 * 3;
  const std::string zeros = MakeTemporary(path, ".zeros", std::vector<uint8_t>(kProbeBytes));
  if (zeros.empty()) FailWriting(path);
  std::vector<std::string> probe = {
      ffmpeg_, "-hide_banner", "-loglevel", "error",      "-nostdin", "-y", "-f",  "rawvideo", "-pix_fmt",
      "rgb24", "-video_size",  "64x48",     "-framerate", kFrameRate, "-t", "0.1", "-i",       zeros};
  // An animation has no sound, and its encoder is the join's.
  if (!animation)
    probe.insert(probe.end(), {"-f", "s16le", "-ar", std::to_string(pc::kAudioRate), "-ac", "2", "-t", "0.1",
                               "-i", zeros});
  const std::vector<std::string> picture = animation ? format_->animation : PictureArgs(*format_, choice_);
  probe.insert(probe.end(), picture.begin(), picture.end());
  probe.insert(probe.end(), format_->audio.begin(), format_->audio.end());
  probe.insert(probe.end(), {"-f", format_->muxer, output_tmp_});
  const bool probed = RunToEnd(probe);
  Remove(zeros);
  if (!probed) {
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
  if (!MakePipe(fds)) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  music_ = StartMusic(fds[0]);
  ::close(fds[0]);
  audio_.OpenPipe(fds[1], path, pc::kAudioRate);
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

std::vector<std::string> VideoRecording::PartEncoder(int jobs) const {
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
  return encoder;
}

void VideoRecording::MakePart(std::size_t k, const vhost::Options& script,
                              const std::vector<std::string>& encoder) {
  // The show's text is the recorder's own run's to print.
  const int null = os::OpenForWriting(os::NullDevice(), os::Create::kNo);
  if (null >= 0) ::dup2(null, 1);
  VideoScaler scaler(choice_.lossless ? VideoScaler::Pixels::kRgb : VideoScaler::Pixels::kYuv444);
  std::vector<uint8_t> frame;
  const PartRange range = parts_[k];
  const int out = os::OpenForWriting(part_paths_[k], os::Create::kTruncate);
  if (out < 0) FailWriting(path_);
  int fds[2];
  if (!MakePipe(fds, 1 << 20)) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  const int messages = MessageFile();
  const pid_t pid = Spawn(encoder, {fds[0], out, messages, {}});
  ::close(fds[0]);
  ::close(out);
  if (pid < 0) Fail("cannot start " + ffmpeg_);
  const int pipe = fds[1];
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
      PartFrameDone();
    }
    if (next == end) {
      ::close(pipe);
      if (!Succeeded(pid)) FfmpegFailed(messages, "encode the pictures for");
      PartDone();
    }
  };
  vhost::Run(o, &show::Main);
  // Every run of the show is the same: one that ends sooner is a fault.
  Fail("the show ended before frame " + std::to_string(SourceRetrace(end - 1)) + " in a run of its own");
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

void VideoRecording::Finish(bool with_music, Progress& progress) {
  if (music_ >= 0) audio_.Close();
  WaitForParts(progress);
  if (music_ >= 0 && !Succeeded(music_)) FfmpegFailed(music_messages_, "encode the music for");
  music_ = -1;
  Join(with_music && format_->audio_muxer, progress);
}

void VideoRecording::Join(bool with_music, Progress& progress) {
  // After the parts' input: the music, and the output.
  std::vector<std::string> argv;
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
  JoinParts(argv, progress);
  part_paths_.clear();
  Remove(music_tmp_);
  music_tmp_.clear();
  if (!Keep(output_tmp_, path_)) FailWriting(path_);
  output_tmp_.clear();
}

std::string VideoRecording::ListEntry(const std::string& name, std::size_t k) const {
  return "file '" + name + "'\nduration " + Seconds(parts_[k].count, choice_.fps) + "\n";
}

VideoRecording::~VideoRecording() {
  for (const std::string& part : part_paths_) Remove(part);
  if (!music_tmp_.empty()) Remove(music_tmp_);
  if (!output_tmp_.empty()) Remove(output_tmp_);
}

}  // namespace record

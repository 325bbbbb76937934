// The recorder's processes of their own on Windows, which has no fork: each
// is the recorder's program started again with kWorkerArgument, which reads
// what to do from its standard input (the show's script, and the part of the
// video to make or the order to measure the show), runs the show once, and
// answers on its standard output: the measure as text, or a byte for each
// frame of its part encoded and, on a failure, "E" with the message and the
// encoder's lines.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "os/files.h"
#include "os/process.h"
#include "outputs.h"
#include "processes.h"
#include "silent_run.h"
#include "video_recording.h"

namespace record {

struct VideoRecording::PartOrder {
  vhost::Options script;
  std::string path, ffmpeg, part_path;
  VideoChoice choice;
  uint64_t first_frame = 0;
  PartRange range;
  std::vector<std::string> encoder;
};

struct VideoRecording::Shared {
  std::atomic<uint64_t> frames_done{0};
  std::atomic<std::size_t> next_part{0};
  std::atomic<int> running{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;  // guards the failure's text
  std::string message, detail;
  std::vector<std::thread> runners;
};

namespace {

constexpr const char* kWorkerArgument = "--dramor-record-worker";
constexpr char kFrameDone = 'f';
constexpr char kFailure = 'E';

// What a worker is handed: each field as its length, a colon and its bytes.
class OrderWriter {
 public:
  void Put(const std::string& field) { text_ += std::to_string(field.size()) + ":" + field; }
  void Put(int64_t number) { Put(std::to_string(number)); }
  void Put(const std::vector<std::string>& list) {
    Put(static_cast<int64_t>(list.size()));
    for (const std::string& item : list) Put(item);
  }
  void Put(const vhost::Options& script) {
    Put(script.words);
    Put(script.start_time_of_day_ns);
    Put(static_cast<int64_t>(script.keys.size()));
    for (const vhost::KeyEvent& key : script.keys) {
      Put(key.down_ms);
      Put(key.hold_ms);
      Put(key.character);
      Put(key.scan);
    }
    Put(script.program);
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

class OrderReader {
 public:
  explicit OrderReader(std::string text) : text_(std::move(text)) {}
  bool Get(std::string& field) {
    const std::size_t colon = text_.find(':', at_);
    if (colon == std::string::npos || colon == at_ || colon - at_ > 9) return false;
    const std::string digits = text_.substr(at_, colon - at_);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::size_t size = std::stoul(digits);
    if (size > text_.size() - colon - 1) return false;
    field = text_.substr(colon + 1, size);
    at_ = colon + 1 + size;
    return true;
  }
  template <typename Number>
  bool Get(Number& number) {
    std::string field;
    if (!Get(field) || field.empty() || field.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(field.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    number = static_cast<Number>(value);
    return true;
  }
  bool Get(std::vector<std::string>& list) {
    int64_t n = 0;
    if (!Get(n) || n < 0 || static_cast<uint64_t>(n) > text_.size()) return false;
    list.resize(static_cast<std::size_t>(n));
    for (std::string& item : list) {
      if (!Get(item)) return false;
    }
    return true;
  }
  bool Get(vhost::Options& script) {
    int64_t keys = 0;
    if (!Get(script.words) || !Get(script.start_time_of_day_ns) || !Get(keys) || keys < 0 ||
        static_cast<uint64_t>(keys) > text_.size())
      return false;
    script.keys.resize(static_cast<std::size_t>(keys));
    for (vhost::KeyEvent& key : script.keys) {
      if (!Get(key.down_ms) || !Get(key.hold_ms) || !Get(key.character) || !Get(key.scan)) return false;
    }
    script.keep_trace = false;
    return Get(script.program);
  }
  bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// A worker's answers go here (its standard output as it was started).
int answers = -1;

void ReportToRecorder(const std::string& message, const std::string& detail) {
  const std::string text = std::string(1, kFailure) + message + '\0' + detail;
  WriteAll(answers, text.data(), text.size());
}

// Starts a worker with `order`: its process, and the descriptor its answers
// are read from; -1 when it cannot start.
pid_t StartWorker(const std::string& order, int& from) {
  int to[2], back[2];
  if (!MakePipe(to)) return -1;
  if (!MakePipe(back)) {
    ::close(to[0]);
    ::close(to[1]);
    return -1;
  }
  const pid_t pid = Spawn({os::ProgramPath(), kWorkerArgument}, {to[0], back[1], -1, {}});
  ::close(to[0]);
  ::close(back[1]);
  // A worker that cannot take its order ends, and says so by its exit code.
  if (pid >= 0) WriteAll(to[1], order.data(), order.size());
  ::close(to[1]);
  if (pid < 0) {
    ::close(back[0]);
    return -1;
  }
  from = back[0];
  return pid;
}

}  // namespace

bool StartedAsWorker(int argc, char** argv) {
  return argc == 2 && std::strcmp(argv[1], kWorkerArgument) == 0;
}

void RunWorker() {
  os::SetBinary(0);
  os::SetBinary(1);
  answers = os::Duplicate(1);
  OrderReader order(ReadAll(0));
  // The show's text is the recorder's own run's to print.
  const int null = os::OpenForWriting(os::NullDevice(), os::Create::kNo);
  if (null >= 0) ::dup2(null, 1);
  std::string kind;
  vhost::Options script;
  if (answers >= 0 && order.Get(kind) && order.Get(script)) {
    if (kind == "measure" && order.AtEnd()) {
      const std::string text = MeasureHere(script);
      std::fflush(stdout);
      ::_exit(WriteAll(answers, text.data(), text.size()) ? 0 : 1);
    }
    VideoRecording::PartOrder part;
    part.script = script;
    if (kind == "part" && order.Get(part.path) && order.Get(part.ffmpeg) && order.Get(part.part_path) &&
        order.Get(part.choice.width) && order.Get(part.choice.height) && order.Get(part.choice.lossless) &&
        order.Get(part.choice.compatible) && order.Get(part.choice.fps) && order.Get(part.first_frame) &&
        order.Get(part.range.first) && order.Get(part.range.count) && order.Get(part.encoder) &&
        !part.encoder.empty() && order.AtEnd()) {
      BecomeWorker(&ReportToRecorder);
      VideoRecording::RunPart(part);
    }
  }
  std::fprintf(stderr, "dramor-record: %s is for dramor-record's own use\n", kWorkerArgument);
  ::_exit(2);
}

ShowExtent MeasureShow(const vhost::Options& options) {
  OrderWriter order;
  order.Put("measure");
  order.Put(ScriptOf(options));
  int answers_fd = -1;
  const pid_t pid = StartWorker(order.Text(), answers_fd);
  if (pid < 0) return {};
  const std::string text = ReadAll(answers_fd);
  ::close(answers_fd);
  if (!Succeeded(pid)) return {};
  return ParseExtent(text);
}

void VideoRecording::RunPart(const PartOrder& order) {
  VideoRecording recording;
  recording.path_ = order.path;
  recording.ffmpeg_ = order.ffmpeg;
  recording.choice_ = order.choice;
  recording.first_frame_ = order.first_frame;
  recording.parts_ = {order.range};
  recording.part_paths_ = {order.part_path};
  recording.MakePart(0, order.script, order.encoder);
}

void VideoRecording::StartWorkers(const vhost::Options& script, int jobs) {
  shared_ = new Shared;
  const std::vector<std::string> encoder = PartEncoder(jobs);
  // `jobs` threads, each seeing a worker through one part after another.
  shared_->running = jobs;
  for (int j = 0; j < jobs; ++j) {
    shared_->runners.emplace_back([this, script, encoder] {
      for (std::size_t k; !shared_->failed && (k = shared_->next_part++) < parts_.size();) {
        OrderWriter order;
        order.Put("part");
        order.Put(script);
        order.Put(path_);
        order.Put(ffmpeg_);
        order.Put(part_paths_[k]);
        order.Put(choice_.width);
        order.Put(choice_.height);
        order.Put(choice_.lossless);
        order.Put(choice_.compatible);
        order.Put(choice_.fps);
        order.Put(static_cast<int64_t>(first_frame_));
        order.Put(static_cast<int64_t>(parts_[k].first));
        order.Put(static_cast<int64_t>(parts_[k].count));
        order.Put(encoder);
        int from = -1;
        const pid_t pid = StartWorker(order.Text(), from);
        std::string failure;
        bool reported = false;
        if (pid >= 0) {
          char buffer[4096];
          int n;
          while ((n = ::_read(from, buffer, sizeof buffer)) > 0) {
            for (int i = 0; i < n; ++i) {
              if (reported) {
                failure += buffer[i];
              } else if (buffer[i] == kFrameDone) {
                shared_->frames_done.fetch_add(1, std::memory_order_relaxed);
              } else {
                reported = buffer[i] == kFailure;
              }
            }
          }
          ::close(from);
        }
        const bool ok = pid >= 0 && Succeeded(pid);
        if (ok) continue;
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->failed.exchange(true)) break;
        if (pid < 0) {
          shared_->message = "cannot start a process: " + std::string(std::strerror(errno));
        } else if (reported) {
          const std::size_t nul = failure.find('\0');
          shared_->message = failure.substr(0, nul);
          if (nul != std::string::npos) shared_->detail = failure.substr(nul + 1);
        } else {
          shared_->message = "a process making the pictures of " + path_ + " ended unexpectedly";
        }
      }
      --shared_->running;
    });
  }
}

void VideoRecording::PartFrameDone() { WriteAll(answers, &kFrameDone, 1); }

void VideoRecording::PartDone() { ::_exit(0); }

void VideoRecording::WaitForParts(Progress& progress) {
  for (;;) {
    progress.Work("encoding", shared_->frames_done, frames_);
    {
      const std::lock_guard<std::mutex> lock(shared_->mutex);
      if (shared_->failed) Fail(shared_->message, shared_->detail);
    }
    if (shared_->running == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::thread& runner : shared_->runners) runner.join();
  shared_->runners.clear();
}

void VideoRecording::JoinParts(const std::vector<std::string>& output, Progress& /*progress*/) {
  // ffmpeg reads the parts themselves (a started program has no names for
  // pipes handed to it here), through a list beside them in the output's
  // folder that names each by its own name: a folder's name never needs
  // quoting in it.
  std::string list = "ffconcat version 1.0\n";
  for (std::size_t i = 0; i < parts_.size(); ++i)
    list += ListEntry(os::Utf8Of(os::PathOf(part_paths_[i]).filename()), i);
  const std::string list_path =
      MakeTemporary(path_, ".ffconcat", std::vector<uint8_t>(list.begin(), list.end()));
  if (list_path.empty()) FailWriting(path_);
  std::vector<std::string> argv = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                   "-f",    "concat",       "-safe",     "0",     "-i",       list_path};
  argv.insert(argv.end(), output.begin(), output.end());
  const int messages = MessageFile();
  const pid_t pid = Spawn(argv, {-1, -1, messages, {}});
  if (pid < 0) Fail("cannot start " + ffmpeg_);
  if (!Succeeded(pid)) FfmpegFailed(messages, "write");
  ::close(messages);
  Remove(list_path);
  for (const std::string& part : part_paths_) Remove(part);
}

}  // namespace record

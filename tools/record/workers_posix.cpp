// The recorder's processes of their own on POSIX systems: forked from it
// before its own run of the show (which leaves the show's globals changed),
// each runs the show once, to measure it or to make one part of the video.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "outputs.h"
#include "processes.h"
#include "silent_run.h"
#include "video_recording.h"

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

}  // namespace

bool StartedAsWorker(int, char**) { return false; }

void RunWorker() { std::abort(); }

ShowExtent MeasureShow(const vhost::Options& options) {
  const vhost::Options script = ScriptOf(options);
  int fds[2];
  if (!MakePipe(fds)) return {};
  const pid_t pid = Fork(nullptr, [&] {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string text = MeasureHere(script);
    std::fflush(stdout);
    WriteAll(fds[1], text.data(), text.size());
  });
  ::close(fds[1]);
  const std::string text = ReadAll(fds[0]);
  ::close(fds[0]);
  if (!Succeeded(pid)) return {};
  return ParseExtent(text);
}

void VideoRecording::StartWorkers(const vhost::Options& script, int jobs) {
  void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) Fail(std::string("cannot start the video's workers: ") + std::strerror(errno));
  shared_ = new (memory) Shared;
  const std::vector<std::string> encoder = PartEncoder(jobs);
  // A process a part, each forked before this process runs the show (which
  // leaves its globals changed), and `jobs` of them at work at a time.
  ::sem_init(&shared_->turns, 1, static_cast<unsigned>(jobs));
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    workers_.push_back(Fork(&ReportToRecorder, [&] {
      worker_shared = shared_;
      while (::sem_wait(&shared_->turns) != 0 && errno == EINTR) {
      }
      MakePart(k, script, encoder);
    }));
  }
}

void VideoRecording::PartFrameDone() { shared_->frames_done.fetch_add(1, std::memory_order_relaxed); }

void VideoRecording::PartDone() {
  // The next worker takes the turn now, and this process, which owns
  // nothing, ends here.
  ::sem_post(&shared_->turns);
  ::_exit(0);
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

void VideoRecording::JoinParts(const std::vector<std::string>& output, Progress& progress) {
  // Each part reaches ffmpeg through a pipe of its own, fed from its file in
  // turn: the file gives back its disk space as it is read, so that the
  // parts and the joined file take the output's size once, not twice.
  std::vector<int> readers, writers;
  int highest = 2;
  for (std::size_t i = 0; i <= parts_.size(); ++i) {
    int fds[2];
    if (!MakePipe(fds)) Fail(std::string("cannot start ffmpeg: ") + std::strerror(errno));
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
    if (i < parts_.size()) list += ListEntry("/dev/fd/" + std::to_string(target), i);
  }
  std::vector<std::string> argv = {
      ffmpeg_, "-hide_banner", "-loglevel",
      "error", "-nostdin",     "-y",
      "-f",    "concat",       "-safe",
      "0",     "-i",           "/dev/fd/" + std::to_string(highest + 1 + static_cast<int>(parts_.size()))};
  argv.insert(argv.end(), output.begin(), output.end());
  const pid_t pid = Spawn(argv, streams);
  for (int fd : readers) ::close(fd);
  if (pid < 0) Fail("cannot start " + ffmpeg_);
  const int list_pipe = writers.back();
  if (!WriteAll(list_pipe, list.data(), list.size())) {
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
    int64_t at = 0;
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
  if (!Succeeded(pid)) FfmpegFailed(messages, "write");
  ::close(messages);
}

}  // namespace record

#include "outputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hosts/common/printable.h"

namespace record {
namespace {

// The temporaries alive at a moment, readable from a signal handler: a slot
// is filled before it is marked used, and unmarked before it is reused.
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[4096] = {};
};
// A video in parts keeps one temporary a part.
Slot slots[80];
struct Child {
  volatile pid_t pid = -1;
  volatile sig_atomic_t stop_signal = SIGKILL;
};
Child children[80];
mode_t file_mode = 0644;
void (*before_failure_message)() = nullptr;
void (*worker_report)(const std::string&, const std::string&) = nullptr;
char interrupt_text[64] = {};
volatile sig_atomic_t interrupt_text_size = 0;

// Async-signal-safe: only kill, waitpid and unlink. Every process is told
// first and then waited for, so that they stop together.
void StopChildrenAndRemoveTemporaries() {
  for (Child& c : children) {
    if (c.pid > 0) ::kill(c.pid, c.stop_signal);
  }
  for (Child& c : children) {
    const pid_t pid = c.pid;
    if (pid <= 0) continue;
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    c.pid = -1;
  }
  for (Slot& slot : slots) {
    if (slot.used) ::unlink(slot.path);
  }
}

void OnSignal(int signal) {
  StopChildrenAndRemoveTemporaries();
  if (interrupt_text_size > 0) {
    [[maybe_unused]] const ssize_t n =
        ::write(2, interrupt_text, static_cast<std::size_t>(interrupt_text_size));
  }
  ::_exit(128 + signal);
}

void Track(const std::string& temporary) {
  for (Slot& slot : slots) {
    if (slot.used) continue;
    std::strncpy(slot.path, temporary.c_str(), sizeof slot.path - 1);
    slot.used = 1;
    return;
  }
  Fail("too many temporary files at once");  // a fault of the recorder itself
}

void Untrack(const std::string& temporary) {
  for (Slot& slot : slots) {
    if (slot.used && temporary == slot.path) slot.used = 0;
  }
}

// The file a rename must replace: the regular file a symbolic link names,
// so that the link stays and the file gets the output. A link to anything
// else is replaced itself, never what it points to.
std::string RenameTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    std::error_code ec;
    const auto target = std::filesystem::canonical(path, ec);
    if (!ec) return target.string();
  }
  return path;
}

}  // namespace

void Fail(const std::string& message, const std::string& detail) {
  StopChildrenAndRemoveTemporaries();
  if (worker_report) {
    worker_report(message, detail);
    ::_exit(1);
  }
  std::fflush(stdout);
  if (before_failure_message) before_failure_message();
  // Names the user gave are in the message, and may be in the encoder's
  // lines: none of their bytes reaches the terminal as a control.
  for (std::size_t at = 0; at < detail.size();) {
    std::size_t end = detail.find('\n', at);
    if (end == std::string::npos) end = detail.size();
    std::fprintf(stderr, "%s\n",
                 hostcommon::Printable(std::string_view(detail).substr(at, end - at)).c_str());
    at = end + 1;
  }
  std::fprintf(stderr, "dramor-record: %s\n", hostcommon::Printable(message).c_str());
  ::_exit(1);
}

void FailWriting(const std::string& path) {
  Fail("cannot write " + path + ": " + std::strerror(errno ? errno : EIO));
}

void InstallSignalHandlers() {
  // The mode a new file would get from the user's umask (mkstemp gives 0600).
  file_mode = hostcommon::CreationMode(0666);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigfillset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

void OnFailure(void (*before_message)()) { before_failure_message = before_message; }

void AddChild(pid_t pid, int stop_signal) {
  for (Child& c : children) {
    if (c.pid > 0) continue;
    c.stop_signal = stop_signal;
    c.pid = pid;
    return;
  }
  ::kill(pid, SIGKILL);
  Fail("too many processes at once");  // a fault of the recorder itself
}

void RemoveChild(pid_t pid) {
  for (Child& c : children) {
    if (c.pid == pid) c.pid = -1;
  }
}

void BecomeWorker(void (*report)(const std::string& message, const std::string& detail)) {
  for (Slot& slot : slots) slot.used = 0;
  for (Child& c : children) c.pid = -1;
  before_failure_message = nullptr;
  interrupt_text_size = 0;
  worker_report = report;
}

void SetInterruptText(const char* text) {
  interrupt_text_size = 0;
  const std::size_t n = std::min(std::strlen(text), sizeof interrupt_text - 1);
  std::memcpy(interrupt_text, text, n);
  interrupt_text_size = static_cast<sig_atomic_t>(n);
}

namespace {

// MakeTemporary's file, left open: `name` gets its path.
int CreateTemporary(const std::string& path, const std::string& suffix, std::string& name) {
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (dir.empty()) dir = ".";
  name = (dir / ".dramor-record-XXXXXX").string() + suffix;
  // No signal between the file's birth and its tracking, or it would stay.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  // mkstemps creates the file afresh (O_EXCL): it never opens through a link.
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  const int saved = errno;
  if (fd >= 0) Track(name);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) {
    errno = saved;
    return -1;
  }
  ::fchmod(fd, file_mode);
  return fd;
}

}  // namespace

std::string MakeTemporary(const std::string& path, const std::string& suffix) {
  std::string name;
  const int fd = CreateTemporary(path, suffix, name);
  if (fd < 0) return "";
  ::close(fd);
  return name;
}

bool WriteAsName(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temporary;
  const int fd = CreateTemporary(path, "", temporary);
  if (fd < 0) return false;
  int error = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  // The name itself is replaced: rename never follows a link it replaces.
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) {
    Untrack(temporary);
    return true;
  }
  Remove(temporary);
  errno = error;
  return false;
}

bool Keep(const std::string& temporary, const std::string& path) {
  const bool ok = ::rename(temporary.c_str(), RenameTarget(path).c_str()) == 0;
  const int saved = errno;
  if (ok) Untrack(temporary);
  errno = saved;
  return ok;
}

void Remove(const std::string& temporary) {
  ::unlink(temporary.c_str());
  Untrack(temporary);
}

void OutputFile::Open(const std::string& path, bool allow_stdout) {
  path_ = path;
  if (path == "-" && allow_stdout) {
    // The show's own text moves to standard error, so that only this output
    // reaches standard output.
    std::fflush(stdout);
    const int fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (fd < 0 || ::dup2(2, 1) < 0 || !(file_ = ::fdopen(fd, "wb"))) FailWriting("standard output");
    path_ = "standard output";
    return;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    FailWriting(path);
  }
  if (WrittenInPlace(path)) {
    if (!(file_ = std::fopen(path.c_str(), "wb"))) FailWriting(path);
    return;
  }
  temporary_ = MakeTemporary(RenameTarget(path), "");
  if (temporary_.empty() || !(file_ = std::fopen(temporary_.c_str(), "wb"))) FailWriting(path);
}

void OutputFile::Write(const void* data, std::size_t bytes) {
  if (std::fwrite(data, 1, bytes, file_) != bytes) {
    if (on_failure_) on_failure_();
    FailWriting(Label());
  }
}

void OutputFile::Commit() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fflush(f) != 0) {
    if (on_failure_) on_failure_();
    FailWriting(Label());
  }
  // A full disk may tell only now, before the rename could lose the user's file.
  if (!temporary_.empty() && ::fsync(::fileno(f)) != 0) FailWriting(Label());
  if (std::fclose(f) != 0) FailWriting(Label());
  if (!temporary_.empty() && !Keep(temporary_, path_)) FailWriting(Label());
  temporary_.clear();
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) Remove(temporary_);
}

}  // namespace record

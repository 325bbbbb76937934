#include "outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hosts/common/printable.h"
#include "os/files.h"
#include "os/signals.h"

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
  volatile intptr_t id = 0, handle = 0;
  volatile sig_atomic_t gently = 0;
};
Child children[80];
unsigned file_mode = 0644;
void (*before_failure_message)() = nullptr;
void (*worker_report)(const std::string&, const std::string&) = nullptr;
char interrupt_text[64] = {};
volatile sig_atomic_t interrupt_text_size = 0;

// Async-signal-safe: only os::Stop, os::Reap, os::StopDescendants and
// unlink. Every process is told first and then waited for, so that they
// stop together.
void StopChildrenAndRemoveTemporaries() {
  for (Child& c : children) {
    if (c.id != 0) os::Stop(os::Child{c.id, c.handle}, c.gently != 0);
  }
  for (Child& c : children) {
    if (c.id == 0) continue;
    os::Child child{c.id, c.handle};
    os::Reap(child);
    c.id = 0;
  }
  // The children's own children (a worker's encoder) too, before their files go.
  os::StopDescendants();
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
  // A Windows program's lines end in CR LF.
  for (std::size_t at = 0; at < detail.size();) {
    std::size_t end = detail.find('\n', at);
    if (end == std::string::npos) end = detail.size();
    const std::size_t text_end = end > at && detail[end - 1] == '\r' ? end - 1 : end;
    std::fprintf(stderr, "%s\n",
                 hostcommon::Printable(std::string_view(detail).substr(at, text_end - at)).c_str());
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
  os::OnInterrupt(OnSignal, {.hangup = true, .block_others = true});
  os::IgnoreBrokenPipe();
}

void OnFailure(void (*before_message)()) { before_failure_message = before_message; }

void AddChild(const os::Child& child, bool gently) {
  for (Child& c : children) {
    if (c.id != 0) continue;
    c.gently = gently;
    c.handle = child.handle;
    c.id = child.id;
    return;
  }
  os::Child stopped = child;
  os::Kill(stopped);
  Fail("too many processes at once");  // a fault of the recorder itself
}

void RemoveChild(const os::Child& child) {
  for (Child& c : children) {
    if (c.id == child.id) c.id = 0;
  }
}

void BecomeWorker(void (*report)(const std::string& message, const std::string& detail)) {
  for (Slot& slot : slots) slot.used = 0;
  for (Child& c : children) c.id = 0;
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
  std::filesystem::path dir = os::PathOf(path).parent_path();
  if (dir.empty()) dir = ".";
  // With "/" between the parts on every system (Windows takes it too), so
  // that the encoder reads the name as it was made.
  name = os::Utf8Of(dir / ".dramor-record-XXXXXX") + suffix;
  int fd = -1, saved = 0;
  {
    // No signal between the file's birth and its tracking, or it would stay.
    const os::SignalsHeld held;
    // Created afresh (O_EXCL): it never opens through a link.
    fd = os::CreateUnique(name, suffix.size(), file_mode);
    saved = errno;
    if (fd >= 0) Track(name);
  }
  if (fd < 0) {
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

std::string MakeTemporary(const std::string& path, const std::string& suffix,
                          const std::vector<uint8_t>& contents) {
  std::string name;
  const int fd = CreateTemporary(path, suffix, name);
  if (fd < 0) return "";
  int error = WriteAll(fd, contents.data(), contents.size()) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return name;
  Remove(name);
  errno = error;
  return "";
}

bool WriteAll(int fd, const void* data, std::size_t left) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAsName(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = MakeTemporary(path, "", bytes);
  if (temporary.empty()) return false;
  // The name itself is replaced: rename never follows a link it replaces.
  if (os::Replace(temporary, path)) {
    Untrack(temporary);
    return true;
  }
  const int error = errno;
  Remove(temporary);
  errno = error;
  return false;
}

bool Keep(const std::string& temporary, const std::string& path) {
  const bool ok = os::Replace(temporary, os::ReplacedFile(path));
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
    const int fd = os::Duplicate(1);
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
  // Written through the descriptor it was made with: opened again by name,
  // Windows would not let it be removed while open.
  const int fd = CreateTemporary(os::ReplacedFile(path), "", temporary_);
  if (fd < 0 || !(file_ = ::fdopen(fd, "wb"))) FailWriting(path);
}

void OutputFile::Adopt(int fd, const std::string& name) {
  path_ = name;
  if (!(file_ = ::fdopen(fd, "wb"))) FailWriting(name);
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
  if (!temporary_.empty() && !os::Sync(::fileno(f))) FailWriting(Label());
  if (std::fclose(f) != 0) FailWriting(Label());
  if (!temporary_.empty() && !Keep(temporary_, path_)) FailWriting(Label());
  temporary_.clear();
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (!temporary_.empty()) Remove(temporary_);
}

}  // namespace record

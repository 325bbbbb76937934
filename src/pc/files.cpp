#include "pc/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <strings.h>

#include "os/files.h"
#include "pc/host.h"
#include "pc/pc.h"

#ifndef DRAMOR_DATA_DIR
#define DRAMOR_DATA_DIR "/usr/local/share/dramor"
#endif
#ifndef DRAMOR_DATA_DIR_FROM_BIN
#define DRAMOR_DATA_DIR_FROM_BIN "../share/dramor"
#endif

namespace pc {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// What a folder offers under a name: a regular file, or only something that
// cannot be read as one (a dangling link, a folder, a pipe, a device).
struct Candidate {
  std::optional<std::string> file;
  std::optional<std::string> other;
};

void Consider(const std::string& path, Candidate& found) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    found.file = path;
  } else if (!found.other && os::NameExists(path)) {
    found.other = path;
  }
}

// The name as spelled first; else, among the names that match it without
// regard to case, the first in byte order, so that the choice does not
// depend on the order in which the folder lists them.
Candidate FindIn(const std::string& folder, std::string_view name) {
  Candidate found;
  const std::string wanted(name);
  Consider(folder + "/" + wanted, found);
  if (found.file) return found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (wanted != entry->d_name && ::strcasecmp(entry->d_name, wanted.c_str()) == 0)
      matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(matches.begin(), matches.end());
  for (const std::string& match : matches) {
    Consider(folder + "/" + match, found);
    if (found.file) break;
  }
  return found;
}

std::string ExecutableFolder() {
  const std::string s = ExecutablePath();
  const auto slash = s.rfind('/');
  return slash == std::string::npos ? "." : s.substr(0, slash);
}

int DosCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    default: return kDiskReadError;
  }
}

}  // namespace

std::string ExecutablePath() { return os::ProgramPath(); }

std::optional<std::string> FindDataFile(std::string_view name) {
  // A name that reaches into other folders is taken as it stands.
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    if (Exists(path)) return path;
    return std::nullopt;
  }
  // The installed data folder is found from the program's own folder first,
  // so that an installation moved to another prefix still finds its files;
  // the folder configured at build time is the last resort.
  const std::string own = ExecutableFolder();
  // What cannot be read as a file does not hide a real one further on; it
  // is named only when no folder has a real one, so that opening it reports
  // why it cannot be read.
  std::optional<std::string> other;
  for (const std::string& folder :
       {std::string("."), own, own + "/" DRAMOR_DATA_DIR_FROM_BIN, std::string(DRAMOR_DATA_DIR)}) {
    Candidate found = FindIn(folder, name);
    if (found.file) return found.file;
    if (!other) other = std::move(found.other);
  }
  return other;
}

File::File(int fd, std::string name, std::string place)
    : fd_(fd), name_(std::move(name)), place_(std::move(place)) {}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
    name_ = std::move(other.name_);
    place_ = std::move(other.place_);
    text_ended_ = other.text_ended_;
    buffered_ = other.buffered_;
    consumed_ = other.consumed_;
    std::memcpy(buffer_, other.buffer_, buffered_);
  }
  return *this;
}

File::~File() { Close(); }

File File::OpenData(std::string_view name, std::string_view place) {
  const auto path = FindDataFile(name);
  File file(-1, std::string(name), std::string(place));
  if (!path) file.Fail(kFileNotFound);
  file.OpenAt(*path);
  return file;
}

File File::OpenProgram(std::string_view place) {
  const std::string path = host::ProgramPath();
  File file(-1, path, std::string(place));
  file.OpenAt(path);
  return file;
}

void File::OpenAt(const std::string& path) {
  // Without blocking: opening a named pipe would wait for a writer for ever.
  fd_ = os::OpenForReading(path);
  if (fd_ < 0) Fail(DosCode(errno));
  // Only a regular file is a file to DOS: a folder, a pipe or a device (an
  // endless /dev/zero) is refused as a file that cannot be opened.
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) Fail(kAccessDenied);
}

void File::Fail(int code) const { RunError(code, place_ + " (" + name_ + ")"); }

int64_t File::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail(kDiskReadError);
  return st.st_size;
}

int File::Duplicate() const { return os::DuplicateForReadingAt(fd_); }

void File::Seek(int64_t position) {
  if (position < 0 || ::lseek(fd_, position, SEEK_SET) < 0) Fail(kDiskReadError);
  buffered_ = consumed_ = 0;
  text_ended_ = false;
}

std::size_t File::Read(uint8_t* buffer, std::size_t n) {
  // An empty read may come with no buffer at all (an empty file's vector).
  if (n == 0) return 0;
  std::size_t total = 0;
  // Bytes already taken into the text buffer come first.
  const std::size_t from_buffer = std::min(n, buffered_ - consumed_);
  std::memcpy(buffer, buffer_ + consumed_, from_buffer);
  consumed_ += from_buffer;
  total += from_buffer;
  while (total < n) {
    // A load on a slow file system still ends at a request to end.
    CheckAbortRequest();
    const ssize_t got = ::read(fd_, buffer + total, n - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(kDiskReadError);
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void File::ReadExactly(uint8_t* buffer, std::size_t n) {
  if (Read(buffer, n) != n) Fail(kDiskReadError);
}

int File::ReadTextByte() {
  if (text_ended_) return -1;
  if (consumed_ == buffered_) {
    consumed_ = 0;
    buffered_ = 0;
    for (;;) {
      CheckAbortRequest();
      const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
      if (got < 0) {
        if (errno == EINTR) continue;
        Fail(kDiskReadError);
      }
      buffered_ = static_cast<std::size_t>(got);
      break;
    }
    if (buffered_ == 0) {
      text_ended_ = true;
      return -1;
    }
  }
  const uint8_t c = buffer_[consumed_++];
  // A DOS text file ends at its first byte 26 (Ctrl+Z), whatever follows.
  if (c == 26) {
    text_ended_ = true;
    return -1;
  }
  return c;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace pc

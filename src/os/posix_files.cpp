/*
 * Wraps the POSIX calls for opening, duplicating, reading, identifying and replacing files.
 * Failures are mostly passed on as the system call reported them, so errno has to survive cleanup.
 * An open that must not wait for a pipe's other end uses O_NONBLOCK, which Blocking clears again
 * afterwards. IdentityOf follows symbolic links, while NameExists looks at the name itself.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "os/files.h"

namespace os {

namespace {

// Opened, a file's reads and writes block as usual.
int Blocking(int fd) {
  // A failed open (-1) skips fcntl, so the caller still sees open's errno.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int OpenForReading(const std::string& path, bool wait_for_writer) {
  if (wait_for_writer) return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  return Blocking(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
}

int OpenForWriting(const std::string& path, Create create, unsigned mode, bool wait_for_reader) {
  int flags = O_WRONLY | O_CLOEXEC;
  if (create == Create::kTruncate) flags |= O_CREAT | O_TRUNC;
  if (create == Create::kExclusive) flags |= O_CREAT | O_EXCL;
  if (wait_for_reader) return ::open(path.c_str(), flags, static_cast<mode_t>(mode));
  return Blocking(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode)));
}

int CreateUnique(std::string& name_template, std::size_t suffix_length, unsigned mode) {
  const int fd = ::mkostemps(name_template.data(), static_cast<int>(suffix_length), O_CLOEXEC);
  // fchmod sets the mode exactly; the umask does not apply here.
  if (fd >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    // close and unlink may overwrite the errno of the failed fchmod.
    const int saved = errno;
    ::close(fd);
    ::unlink(name_template.c_str());
    errno = saved;
    return -1;
  }
  return fd;
}

int64_t ReadAt(int fd, void* buffer, std::size_t n, int64_t offset) {
  return ::pread(fd, buffer, n, static_cast<off_t>(offset));
}

// Takes the lowest free number from 3 up, so a closed standard stream's slot is never filled.
int Duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// pread leaves every position alone.
int DuplicateForReadingAt(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool Sync(int fd) { return ::fsync(fd) == 0; }

const char* NullDevice() { return "/dev/null"; }

unsigned OpenClosedStandardStreams() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // Started without 0 and 2, the result is 1 | 4 = 5.
    closed |= 1u << fd;
    // open takes the lowest free number, which is fd itself: the ones
    // below it are open by now.
    const int null = ::open(NullDevice(), fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return closed;
}

void SetBinary(int) {}

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, so the length comes from n.
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// The kernel's link to the running executable reads as the file itself.
std::string RunningProgramFile() { return "/proc/self/exe"; }

bool NameExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<FileId> IdentityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string ReplacedFile(const std::string& path) {
  struct stat st;
  // The second stat overwrites st with the link's target, so S_ISREG judges the target. A dangling
  // link or a link to a device falls through to `path`.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode)) {
    // Given a null buffer, realpath allocates the result, which is freed here.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string target = resolved;
      std::free(resolved);
      return target;
    }
  }
  return path;
}

bool Replace(const std::string& from, const std::string& to) {
  // rename fails with EXDEV across file systems, so `from` has to be on the same one as `to`.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace os

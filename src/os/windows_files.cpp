// Paths go to the system's narrow ("ANSI") calls: the programs' manifest
// makes UTF-8 their code page, so a UTF-8 path reaches the file system whole.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "os/files.h"

namespace os {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

}  // namespace

// _O_BINARY: without it every read and write translates line ends and a
// byte 26 ends a read. _O_NOINHERIT: a child process (the encoder) gets
// only the descriptors it is given.
int OpenForReading(const std::string& path, bool) {
  return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenForWriting(const std::string& path, Create create, unsigned mode, bool) {
  int flags = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
  if (create == Create::kTruncate) flags |= _O_CREAT | _O_TRUNC;
  if (create == Create::kExclusive) flags |= _O_CREAT | _O_EXCL;
  // A file's only mode bit here is whether it may be written.
  return ::_open(path.c_str(), flags, (mode & 0200) ? _S_IREAD | _S_IWRITE : _S_IREAD);
}

int CreateUnique(std::string& name_template, std::size_t suffix_length, unsigned mode) {
  const std::size_t end = name_template.size() - suffix_length;
  if (name_template.size() < suffix_length + 6 || name_template.compare(end - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  static std::atomic<uint64_t> counter{0};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    uint64_t v = static_cast<uint64_t>(now.QuadPart) * 6364136223846793005u + ::GetCurrentProcessId() +
                 (counter.fetch_add(1) << 32);
    for (std::size_t i = end - 6; i < end; ++i) {
      name_template[i] = kLetters[v % 36];
      v /= 36;
    }
    // Open to deletion by name: a temporary removed while it is still open
    // (a failure that ends the program mid-write) is gone as the program
    // ends, instead of staying behind under its odd name.
    const HANDLE h =
        ::CreateFileA(name_template.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                      (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      errno = ErrnoOf(::GetLastError());
      if (errno == EEXIST) continue;
      return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int64_t ReadAt(int fd, void* buffer, std::size_t n, int64_t offset) {
  // ReadFile at an offset on a handle opened for ordinary reads also moves
  // its position; the descriptors read so are of their own (Duplicate).
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  const DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
  if (::ReadFile(HandleOf(fd), buffer, want, &got, &at)) return got;
  const DWORD error = ::GetLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  errno = ErrnoOf(error);
  return -1;
}

namespace {

int DuplicateHandleOf(int fd, bool open_again) {
  HANDLE original = HandleOf(fd);
  if (original == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (open_again && ::GetFileType(original) == FILE_TYPE_DISK) {
    copy = ::ReOpenFile(original, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  }
  if (copy == INVALID_HANDLE_VALUE &&
      !::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    errno = ErrnoOf(::GetLastError());
    return -1;
  }
  const int copied = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_BINARY);
  if (copied < 0) ::CloseHandle(copy);
  return copied;
}

}  // namespace

int Duplicate(int fd) { return DuplicateHandleOf(fd, false); }

// A file opened anew has a position of its own, so that reads at an offset
// beside the show's own reads do not move the show's. Anything else (a
// pipe) shares the one it has.
int DuplicateForReadingAt(int fd) { return DuplicateHandleOf(fd, true); }

bool Sync(int fd) {
  if (::FlushFileBuffers(HandleOf(fd))) return true;
  // A pipe or the console has nothing to flush to a disk.
  const DWORD error = ::GetLastError();
  if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) return true;
  errno = ErrnoOf(error);
  return false;
}

const char* NullDevice() { return "NUL"; }

unsigned OpenClosedStandardStreams() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) != -1) continue;
    closed |= 1u << fd;
    const int null = ::_open(NullDevice(), fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null >= 0 && null != fd) {
      ::_dup2(null, fd);
      ::_close(null);
    }
  }
  return closed;
}

void SetBinary(int fd) { ::_setmode(fd, _O_BINARY); }

std::string ProgramPath() {
  std::wstring wide(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0) return "";
    if (n < wide.size()) {
      wide.resize(n);
      break;
    }
    wide.resize(wide.size() * 2);
  }
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
  std::string path(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), path.data(), bytes, nullptr,
                        nullptr);
  // One separator throughout, the one the callers split folders at; the
  // system takes either.
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// A running program's file cannot be renamed or removed on Windows.
std::string RunningProgramFile() { return ProgramPath(); }

bool NameExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<FileId> IdentityOf(const std::string& path) {
  // The C library's st_ino is 0 for every file: the volume's serial number
  // and the file's index on it tell files apart. Backup semantics opens a
  // folder too.
  HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Links are rare on Windows and need rights to make: an output replaces
// what has its name.
std::string ReplacedFile(const std::string& path) { return path; }

bool Replace(const std::string& from, const std::string& to) {
  // The C library's rename refuses an existing target.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  errno = ErrnoOf(::GetLastError());
  return false;
}

}  // namespace os

// The files of the operating system as the PC, the hosts and the tools use
// them: descriptors that are binary (no line-end translation) and not
// inherited by child processes, positioned reads, the program's own file,
// file identity and replacing a file. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace os {

// Opens an existing file for reading: a descriptor, or -1 with errno set.
// Without `wait_for_writer` a named pipe opens at once (to be refused by its
// type) instead of waiting for a program to write to it.
int OpenForReading(const std::string& path, bool wait_for_writer = false);

enum class Create {
  kNo,         // the file must exist (a device, a pipe)
  kTruncate,   // made or emptied
  kExclusive,  // made; fails with EEXIST when it exists
};
// Opens for writing; a new file gets `mode` less the umask. A descriptor, or
// -1 with errno set. Without `wait_for_reader` a named pipe that no program
// reads fails at once (ENXIO) instead of waiting for one.
int OpenForWriting(const std::string& path, Create create, unsigned mode = 0644, bool wait_for_reader = true);

// A new empty file named after `name_template`, whose last six characters
// before the final `suffix_length` ones are XXXXXX (replaced by the name
// made), open for reading and writing, with `mode`: a descriptor, or -1
// with errno set.
int CreateUnique(std::string& name_template, std::size_t suffix_length, unsigned mode);

// Up to n bytes from `offset`, leaving the descriptor's own position alone
// for any other reader of it: how many, 0 at the end, -1 with errno set.
int64_t ReadAt(int fd, void* buffer, std::size_t n, int64_t offset);

// A descriptor of its own (numbered above the standard three) on the open
// file of `fd`, binary; -1 with errno set.
int Duplicate(int fd);

// A descriptor of its own for ReadAt on the file `fd` reads, beside other
// readers of `fd` (on Windows a read at an offset moves the position of
// every descriptor of the open file: this one is the file opened again).
int DuplicateForReadingAt(int fd);

// Whatever is written to the file has reached the disk (false with errno).
bool Sync(int fd);

// The device that reads as empty and takes every write.
const char* NullDevice();

// Opens the null device on each of descriptors 0, 1 and 2 that the program
// was started without (inherited by child processes, as standard streams
// are); which ones, as bits 1 << fd.
unsigned OpenClosedStandardStreams();

// Descriptor `fd` reads and writes bytes as they are (Windows' C library
// would translate line ends on a standard stream).
void SetBinary(int fd);

// The full path of the running program; "" when the system does not say.
std::string ProgramPath();
// A path that opens the running program's file, even when it was renamed
// since it started where the system allows that.
std::string RunningProgramFile();

// Whether anything has the name (a dangling link too).
bool NameExists(const std::string& path);

// What a file is, whatever its name: the same for two paths of one file.
struct FileId {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> IdentityOf(const std::string& path);

// The file that an output named `path` replaces: the regular file a
// symbolic link names, so that the link stays; otherwise `path` itself.
std::string ReplacedFile(const std::string& path);

// Puts `from` in the place of `to`, replacing a file there (false with errno
// set).
bool Replace(const std::string& from, const std::string& to);

// A UTF-8 path as std::filesystem takes it, and a path back as UTF-8 with
// "/" between its parts (which Windows takes too).
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

}  // namespace os

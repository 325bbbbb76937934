// How the recorder writes its outputs so that nothing half-written is left
// and nothing of the user's is lost: each file is written under a temporary
// name in its own folder and renamed into place only when complete; on a
// failure, Ctrl+C or SIGTERM the temporaries go and the recorder ends.
// Pipes, devices and standard output are written as they stand.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/common/output_files.h"

namespace record {

// Ends the recorder: "dramor-record: MESSAGE" on standard error, every
// temporary removed, an encoder still running stopped; exit code 1.
[[noreturn]] void Fail(const std::string& message);
// Called before Fail's message (to clear a progress line).
void OnFailure(void (*before_message)());
// "cannot write PATH: REASON" from errno, through Fail.
[[noreturn]] void FailWriting(const std::string& path);

// Ctrl+C (130), SIGTERM (143) and SIGHUP (129) remove the temporaries and stop
// the encoder before the recorder ends; a reader that goes away is a failed
// write, not a silent death.
void InstallSignalHandlers();

// An encoder started by the recorder, stopped and waited for when the
// recorder ends early; -1 for none.
void SetChild(pid_t pid);

// A temporary name in the folder of `path`, created empty, removed at any
// early end until Keep or Remove; its name ends in `suffix`. "" with errno
// set when the folder does not take a file.
std::string MakeTemporary(const std::string& path, const std::string& suffix);
// Renames a temporary onto `path` (false with errno set) and stops tracking
// it. A link at `path` to a regular file stays, and the file it names is
// replaced.
bool Keep(const std::string& temporary, const std::string& path);
// Writes `bytes` whole under the name `path`: into a temporary made afresh
// in its folder and renamed onto the name itself, so that whatever had the
// name (a link planted there among them) is replaced, and nothing outside
// the folder is ever written. False with errno set; no temporary is left.
bool WriteAsName(const std::string& path, const std::vector<uint8_t>& bytes);
// Removes a temporary now.
void Remove(const std::string& temporary);

// One output file. Open checks and creates (a temporary beside `path`, or
// the pipe or device itself, or standard output for "-"); Commit puts the
// complete file in place. Every failure ends the recorder through Fail.
class OutputFile {
 public:
  void Open(const std::string& path, bool allow_stdout = false);
  std::FILE* File() { return file_; }
  const std::string& Path() const { return path_; }
  // Written under a temporary name: sizes can be filled in afterwards.
  bool Seekable() const { return !temporary_.empty(); }
  void Write(const void* data, std::size_t bytes);
  void Commit();
  ~OutputFile();

 private:
  std::string path_, temporary_;
  std::FILE* file_ = nullptr;
};

// Whether an existing `path` is written in place (a pipe, a device, a
// socket) rather than replaced.
using hostcommon::WrittenInPlace;

}  // namespace record

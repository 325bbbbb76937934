// How the recorder writes its outputs so that nothing half-written is left
// and nothing of the user's is lost: each file is written under a temporary
// name in its own folder and renamed into place only when complete; on a
// failure, Ctrl+C or SIGTERM the temporaries go and the recorder ends.
// Pipes, devices and standard output are written as they stand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hosts/common/output_files.h"
#include "os/process.h"

namespace record {

// Ends the recorder: "dramor-record: MESSAGE" on standard error (after
// `detail`, an encoder's own lines, when given), every temporary removed,
// every process still running stopped; exit code 1.
[[noreturn]] void Fail(const std::string& message, const std::string& detail = "");
// Called before Fail's message (to clear a progress line).
void OnFailure(void (*before_message)());
// "cannot write PATH: REASON" from errno, through Fail.
[[noreturn]] void FailWriting(const std::string& path);

// Ctrl+C (130), SIGTERM (143) and SIGHUP (129) remove the temporaries and stop
// the encoder before the recorder ends; a reader that goes away is a failed
// write, not a silent death.
void InstallSignalHandlers();

// A process started by the recorder (an encoder, or a worker making part of
// the video), stopped and waited for when the recorder ends early. Encoders
// are killed (on SIGTERM or SIGINT ffmpeg would first finish the file it
// writes); workers are stopped `gently` (SIGTERM), so that each stops its
// own encoder first.
void AddChild(const os::Child& child, bool gently = false);
void RemoveChild(const os::Child& child);

// In a process forked from the recorder to make part of its output: it
// forgets the parent's temporaries and processes (the parent removes and
// stops those), and a failure hands its message to `report` (which the
// parent prints) instead of printing it.
void BecomeWorker(void (*report)(const std::string& message, const std::string& detail));

// What an interrupt writes to standard error before the recorder ends, from
// the signal handler (at most 63 bytes; "" for nothing): the progress line
// keeps it to clear itself.
void SetInterruptText(const char* text);

// A temporary name in the folder of `path`, created holding `contents`
// (empty by default), removed at any early end until Keep or Remove; its
// name ends in `suffix`. "" with errno set when the folder does not take
// the file.
std::string MakeTemporary(const std::string& path, const std::string& suffix,
                          const std::vector<uint8_t>& contents = {});
// Writes all of p[0, n) to `fd`, however the system takes it; false with
// errno set (EIO for a write that took nothing).
bool WriteAll(int fd, const void* p, std::size_t n);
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
  // Writes to `fd` (a pipe to an encoder), which it now owns, in place.
  void Adopt(int fd, const std::string& name);
  std::FILE* File() { return file_; }
  const std::string& Path() const { return path_; }
  // The name a failure gives: the user's file that this one is a part of.
  void NameInMessages(const std::string& name) { label_ = name; }
  // Called on a failed write before the recorder ends (errno set): a pipe
  // to an encoder asks the encoder why.
  void OnWriteFailure(std::function<void()> handler) { on_failure_ = std::move(handler); }
  // Written under a temporary name: sizes can be filled in afterwards.
  bool Seekable() const { return !temporary_.empty(); }
  void Write(const void* data, std::size_t bytes);
  void Commit();
  ~OutputFile();

 private:
  const std::string& Label() const { return label_.empty() ? path_ : label_; }
  std::string path_, temporary_, label_;
  std::function<void()> on_failure_;
  std::FILE* file_ = nullptr;
};

// Whether an existing `path` is written in place (a pipe, a device, a
// socket) rather than replaced.
using hostcommon::WrittenInPlace;

}  // namespace record

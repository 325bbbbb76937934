// The event trace of a real-time host, in the file that DRAMOR_TRACE names,
// written a line at a time so that a watcher sees each event at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostcommon {

class TraceFile {
 public:
  // Opens `path` (nullptr or "" for no trace) without waiting: a pipe that
  // no program reads is refused rather than waited on, so that the show
  // starts at once. A folder, a folder that does not exist, one of `inputs`
  // (the files the show reads, ShowFiles) and a pipe without a reader each
  // get one line through Message, and no trace is kept. Before the show's
  // thread starts.
  void Open(const char* path, const std::vector<std::string>& inputs);
  // One line, its line end added. A write that fails (a full disk, a reader
  // gone) is said once, and the trace ends there. On the show's thread.
  void Line(std::string_view line);
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void Refuse(const std::string& why);

  int fd_ = -1;
  bool written_ = false;  // a line reached the file
  std::string path_;
  std::string buffer_;
};

}  // namespace hostcommon

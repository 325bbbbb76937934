// The programs the recorder starts (ffmpeg), and the processes that make a
// video in parts: forked from the recorder on POSIX systems, the recorder's
// own program started again on Windows (processes_windows.cpp).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace record {

// Where a started program's streams go: -1 is the null device for standard
// input and the recorder's own stream for the others. `inherited` hands on
// more descriptors: (the recorder's descriptor, the number the program
// sees); POSIX only.
struct Streams {
  int in = -1, out = -1, err = -1;
  std::vector<std::pair<int, int>> inherited;
};

// Starts `argv` in a process group of its own (Ctrl+C at the terminal
// reaches only the recorder, which stops it before it could finish a file)
// and tracks it (AddChild); -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& argv, const Streams& streams = {});
// Waits for a process to end and stops tracking it; true when it exited 0.
bool Succeeded(pid_t pid);
// POSIX only: whether a tracked process has ended, without waiting; `ok`
// then says whether it exited 0.
bool Ended(pid_t pid, bool& ok);

// A pipe: fds[0] reads, fds[1] writes, neither inherited by a program
// started later unless handed to it; the writer's buffer `buffer_bytes`
// where the system lets it be chosen. False with errno set.
bool MakePipe(int fds[2], std::size_t buffer_bytes = 0);
// POSIX only: runs `work` in a process forked from this one, which ends
// when it returns (exit code 0), and tracks it (AddChild, stopped with
// SIGTERM). The process is a worker (BecomeWorker(report)) and ends with the
// recorder. Ends the recorder through Fail when it cannot fork.
pid_t Fork(void (*report)(const std::string& message, const std::string& detail),
           const std::function<void()>& work);

// An anonymous file (in memory where the system has such files), for a
// program's messages that the recorder reads before it decides what to tell
// the user.
int MessageFile();
// Everything in such a file.
std::string ReadMessages(int fd);
// Everything `fd` (a pipe) gives until its end.
std::string ReadAll(int fd);

// Whether a program's messages say that a disk was full.
bool SaysDiskFull(const std::string& messages);

// The processors this process may run on (taskset, cgroups), at least 1.
int UsableProcessors();

}  // namespace record

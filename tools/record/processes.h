// The programs the recorder starts (ffmpeg) and the processes it forks to
// make a video in parts.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace record {

// Where a started program's streams go: -1 is /dev/null for standard input
// and the recorder's own stream for the others. `inherited` hands on more
// descriptors: (the recorder's descriptor, the number the program sees).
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
// Whether a tracked process has ended, without waiting; `ok` then says
// whether it exited 0.
bool Ended(pid_t pid, bool& ok);

// Runs `work` in a process forked from this one, which ends when it
// returns (exit code 0), and tracks it (AddChild, stopped with SIGTERM). The
// process is a worker (BecomeWorker(report)) and ends with the recorder.
// Ends the recorder through Fail when it cannot fork.
pid_t Fork(void (*report)(const std::string& message, const std::string& detail),
           const std::function<void()>& work);

// An anonymous file in memory, for a program's messages that the recorder
// reads before it decides what to tell the user.
int MessageFile();
// Everything in such a file.
std::string ReadMessages(int fd);
// Whether a program's messages say that a disk was full.
bool SaysDiskFull(const std::string& messages);

// The processors this process may run on (taskset, cgroups), at least 1.
int UsableProcessors();

}  // namespace record

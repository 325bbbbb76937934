// Child processes with pipes (the recorder's encoder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// A pipe: fds[0] reads, fds[1] writes, neither inherited; the writer's
// buffer asked for `buffer_bytes` where the system allows it. False with
// errno set.
bool MakePipe(int fds[2], std::size_t buffer_bytes);

// The process started; `id` is 0 for none.
struct Child {
  intptr_t id = 0;
  intptr_t handle = 0;  // Windows' process handle
};

// Starts argv[0] (a path) with argv, its standard input from `stdin_fd` (the
// null device for -1), its standard output and error the program's own, in
// a process group of its own (a Ctrl+C in the terminal goes to the program,
// which stops the child itself). On failure `id` is 0 and `error` says why.
Child Spawn(const std::vector<std::string>& argv, int stdin_fd, std::string& error);

// Waits for the child's end: its exit code, or 128 + the signal that killed it.
int WaitFor(Child& child);

// Kills the child at once and waits for it (async-signal-safe on POSIX).
void Kill(Child& child);
// Tells the child to stop, without waiting: at once, or `gently` (SIGTERM,
// which it may act on first; Windows has no such request, and stops it at
// once). Async-signal-safe on POSIX.
void Stop(const Child& child, bool gently);
// Waits for a child that was told to stop and forgets it (async-signal-safe
// on POSIX).
void Reap(Child& child);

// The name of a program's file ("ffmpeg" is "ffmpeg.exe" on Windows).
std::string ProgramFileName(const std::string& name);
// The separator of the PATH's entries.
char PathListSeparator();
// Whether `file` is a regular file that may be run.
bool Runnable(const std::string& file);
// The file that running program `name` from a shell would start: the first
// runnable ProgramFileName(name) in the folders of `path_list` (the PATH's
// form; an empty entry is the current folder); "" for none.
std::string FindOnPath(const std::string& name, const std::string& path_list);

}  // namespace os

// The recorder's child processes as its interruption stops them, and
// finding a program on the PATH.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// A child process the recorder started; `id` is 0 for none.
struct Child {
  intptr_t id = 0;
  intptr_t handle = 0;  // Windows' process handle
};

// Kills the child at once and waits for it (async-signal-safe on POSIX).
void Kill(Child& child);
// Tells the child to stop, without waiting: at once, or `gently` (SIGTERM,
// which it may act on first; Windows has no such request, and stops it at
// once). Async-signal-safe on POSIX.
void Stop(const Child& child, bool gently);
// Waits for a child that was told to stop and forgets it (async-signal-safe
// on POSIX).
void Reap(Child& child);

// Ties a child just started (and not yet running) to this program: on
// Windows, which has no parent-death signal, it and every process it starts
// then end when this program ends, however that comes, or at
// StopDescendants. Nothing elsewhere.
void TieToThisProcess(const Child& child);
// Ends every process tied to this program and still running (the children
// of its children too) and waits, a moment at most, for them to be gone, so
// that the files they had open can be removed. Nothing on POSIX, where it is
// async-signal-safe.
void StopDescendants();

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

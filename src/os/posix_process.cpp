/*
 * Signals and reaps child processes by pid, and tells whether a file can be run. Stop leaves the
 * id set, so Reap can still collect the child; Kill does both steps. Kill and Reap zero the id,
 * which turns later calls on that child into no-ops.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/files.h"
#include "os/process.h"

namespace os {

// Async-signal-safe: only kill and waitpid.
void Kill(Child& child) {
  const pid_t pid = static_cast<pid_t>(child.id);
  // kill would take 0 or a negative pid as a process group.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  child.id = 0;
}

void Stop(const Child& child, bool gently) {
  if (child.id > 0) ::kill(static_cast<pid_t>(child.id), gently ? SIGTERM : SIGKILL);
}

void Reap(Child& child) {
  const pid_t pid = static_cast<pid_t>(child.id);
  if (pid <= 0) return;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  child.id = 0;
}

void TieToThisProcess(const Child&) {}

void StopDescendants() {}

std::string ProgramFileName(const std::string& name) { return name; }

char PathListSeparator() { return ':'; }

bool Runnable(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace os

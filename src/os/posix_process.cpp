#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/files.h"
#include "os/process.h"

extern char** environ;

namespace os {

bool MakePipe(int fds[2], std::size_t buffer_bytes) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(buffer_bytes));
  return true;
}

Child Spawn(const std::vector<std::string>& argv, int stdin_fd, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, NullDevice(), O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = std::strerror(rc);
    return {};
  }
  return Child{pid, 0};
}

int WaitFor(Child& child) {
  if (child.id <= 0) return -1;
  int status = 0;
  while (::waitpid(static_cast<pid_t>(child.id), &status, 0) < 0) {
    if (errno != EINTR) {
      child = {};
      return -1;
    }
  }
  child = {};
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Async-signal-safe: only kill and waitpid.
void Kill(Child& child) {
  const pid_t pid = static_cast<pid_t>(child.id);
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

std::string ProgramFileName(const std::string& name) { return name; }

char PathListSeparator() { return ':'; }

bool Runnable(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace os

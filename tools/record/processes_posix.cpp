/*
 * Starts programs with posix_spawn and workers with fork, and collects their exit statuses with
 * waitpid. Both ways of starting register the child through AddChild while signals are blocked;
 * Succeeded or Ended later reaps it and calls RemoveChild, so a pid must not be waited for again
 * after that. Pipes and memory files carry data and messages between the processes.
 */
#include "processes.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "outputs.h"

extern char** environ;

namespace record {

pid_t Spawn(const std::vector<std::string>& argv, const Streams& streams) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.in >= 0)
    posix_spawn_file_actions_adddup2(&actions, streams.in, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (streams.out >= 0) posix_spawn_file_actions_adddup2(&actions, streams.out, 1);
  if (streams.err >= 0) posix_spawn_file_actions_adddup2(&actions, streams.err, 2);
  // dup2 onto another number leaves the copy open across exec.
  for (const auto& [from, to] : streams.inherited) posix_spawn_file_actions_adddup2(&actions, from, to);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // No signal between the birth and the tracking, or Ctrl+C would leave it.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] has to name the program file itself, and argv
  // must not be empty.
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  if (rc == 0) AddChild(os::Child{pid, 0});
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool MakePipe(int fds[2], std::size_t buffer_bytes) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // The size is only a request: when the system refuses it, the pipe keeps its default buffer and
  // still counts as made.
  if (buffer_bytes > 0) ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(buffer_bytes));
  return true;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  RemoveChild(os::Child{pid, 0});
  // Death by a signal counts as failure, as does an error from waitpid.
  return got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Ended(pid_t pid, bool& ok) {
  int status = 0;
  const pid_t got = ::waitpid(pid, &status, WNOHANG);
  // Still running: `ok` is left untouched and the child stays tracked.
  if (got == 0) return false;
  RemoveChild(os::Child{pid, 0});
  ok = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;
}

pid_t Fork(void (*report)(const std::string& message, const std::string& detail),
           const std::function<void()>& work) {
  // Text still buffered would be copied into the worker and could come out twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = ::getpid();
  // No signal between the birth and the tracking, or Ctrl+C would leave it.
  sigset_t all, old;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0) {
    BecomeWorker(report);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    // A worker outlives no recorder, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the recorder died before prctl took effect, no death signal will come; the changed parent
    // pid shows it.
    if (::getppid() != parent) ::_exit(1);
    work();
    ::_exit(0);
  }
  // The calls below may overwrite fork's errno, which the message needs.
  const int saved = errno;
  if (pid > 0) AddChild(os::Child{pid, 0}, true);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) Fail(std::string("cannot start a process: ") + std::strerror(saved));
  return pid;
}

int MessageFile() { return ::memfd_create("ffmpeg-messages", MFD_CLOEXEC); }

std::string ReadMessages(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  // Reads at an offset of its own: descriptors made by dup2 share one file position, which a
  // program's writing moves forward.
  off_t at = 0;
  while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // This fails when the kernel's mask is larger than cpu_set_t; the count of online processors
  // then stands in.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace record

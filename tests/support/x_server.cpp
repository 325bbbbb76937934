/*
 * Starts Xvfb as a child process, learns its display number through a pipe, and stops it again on
 * destruction. Start sets pid_ first and display_ only once the number has arrived in full; Signal
 * and the destructor act on pid_ alone. Stopping asks politely, waits, then kills.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// True when `pid` ended within the time.
bool Reaped(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  do {
    // Any nonzero answer ends the wait: the pid once reaped, or -1 when there is no such child to
    // wait for.
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (Clock::now() < end);
  return false;
}

}  // namespace

XServer::~XServer() {
  if (pid_ <= 0) return;
  // A stopped server would not see the SIGTERM.
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  if (!Reaped(pid_, std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    Reaped(pid_, std::chrono::seconds(5));
  }
}

// The guard matters: kill with a pid of -1 would signal every process the test is allowed to
// signal.
bool XServer::Signal(int sig) { return pid_ > 0 && ::kill(pid_, sig) == 0; }

bool XServer::Start(int width, int height, const std::vector<std::string>& options) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // The writing end goes to Xvfb as descriptor 3, without close-on-exec.
  constexpr int kDisplayFd = 3;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd_arg = std::to_string(kDisplayFd);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd_arg, "-screen", "0",
                                   screen, "-nolisten",  "tcp",  "-noreset"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
  const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(fds[0]);
    return false;
  }

  // Xvfb writes the display number and a newline when it is ready; the pipe
  // ends early if it fails to start.
  std::string number;
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // A timeout or an interrupted poll goes back to the clock, so neither is taken for a failed
    // start.
    if (::poll(&p, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) continue;
    char c;
    // A read of 0 means the pipe has ended, which can only show because the parent closed its own
    // writing end above.
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') {
      display_ = ":" + number;
      break;
    }
    number += c;
  }
  ::close(fds[0]);
  // On failure here pid_ stays set, so the destructor still stops a server that started but never
  // gave its number.
  return !display_.empty();
}

}  // namespace testing_support

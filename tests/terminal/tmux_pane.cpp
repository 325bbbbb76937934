/*
 * Runs a shell command in a detached tmux session and lets a test drive and watch it. The
 * constructor starts a wrapper script that leaves small files in the folder; Pid, Status,
 * WaitForEnd and the stty getters read those, while keys, resizes, captures and queries go through
 * Tmux and need the server still up.
 */
#include "tmux_pane.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace terminal_testing {
namespace {

// A single quote closes the string, is added escaped, and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as empty, which Pid and Status take as not written yet.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) throw std::runtime_error("cannot run " + command);
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

}  // namespace

TmuxPane::TmuxPane(const std::string& folder, int cols, int rows, const std::string& command,
                   const std::vector<std::string>& env)
    : folder_(folder) {
  // A socket's path has room for about 100 bytes, less than a scratch folder's.
  char dir[] = "/tmp/dramor-tmux-XXXXXX";
  if (::mkdtemp(dir) == nullptr) throw std::runtime_error("cannot make a folder for tmux's socket");
  socket_dir_ = dir;
  socket_ = socket_dir_ + "/socket";
  // The pid and the status go to a temporary name and are then renamed, so a polling reader finds
  // either no file or a whole number. The command sits inside the single quotes of sh -c, so a
  // single quote in it would end that string early.
  const std::string f = Quoted(folder);
  // The inner shell's pid is the program's: it execs it.
  const std::string wrapper =
      "cd " + f + " && stty -a > stty.before; sh -c 'echo $$ > pid.tmp && mv pid.tmp pid && exec " + command +
      "'; echo $? > status.tmp; mv status.tmp status; stty -a > stty.after; exec sleep 100000";
  // The unnamed stream closes at the end of this statement, so the file is complete before tmux
  // starts.
  std::ofstream(folder + "/tmux.conf") << "set -g default-terminal tmux-256color\n";
  std::string args = "new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows);
  // Appends, not " " + string: GCC 12 warns falsely of the inlined copy (-Wrestrict).
  for (const std::string& e : env) args.append(" -e ").append(Quoted(e));
  args.append(" ").append(Quoted(wrapper));
  Tmux(args);
  running_ = true;
}

TmuxPane::~TmuxPane() {
  // After KillServer there is no server left to end. The socket goes before its folder, since
  // rmdir takes only an empty one.
  if (running_) Tmux("kill-server");
  ::unlink(socket_.c_str());
  ::rmdir(socket_dir_.c_str());
}

std::string TmuxPane::Tmux(const std::string& args) const {
  // None of the user's settings: a configuration of the test's own.
  return Run("tmux -S " + Quoted(socket_) + " -f " + Quoted(folder_ + "/tmux.conf") + " " + args + " 2>&1");
}

std::string TmuxPane::Capture() const { return Tmux("capture-pane -p -e -N"); }

void TmuxPane::SendKeys(const std::vector<std::string>& keys) const {
  std::string args = "send-keys";
  for (const std::string& k : keys) args.append(" ").append(Quoted(k));
  Tmux(args);
}

void TmuxPane::Resize(int cols, int rows) const {
  Tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxPane::Query(const std::string& format) const {
  std::string out = Tmux("display-message -p " + Quoted(format));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxPane::KillServer() {
  Tmux("kill-server");
  running_ = false;
}

int TmuxPane::Pid() const {
  const std::string s = Slurp(folder_ + "/pid");
  return s.empty() ? 0 : std::stoi(s);
}

int TmuxPane::Status() const {
  const std::string s = Slurp(folder_ + "/status");
  // -1 lies outside the shell's 0 to 255; a program killed by signal 9 gives 128 + 9 = 137.
  return s.empty() ? -1 : std::stoi(s);
}

int TmuxPane::WaitForEnd(double seconds) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    const int status = Status();
    // This wait comes on top of the caller's limit, at most 100 naps of 20 ms, about 2 seconds;
    // the status is returned even if stty.after is still empty.
    if (status >= 0) {
      // The wrapper's stty -a after follows the status at once.
      for (int i = 0; i < 100 && Slurp(folder_ + "/stty.after").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

std::string TmuxPane::SttyBefore() const { return Slurp(folder_ + "/stty.before"); }
std::string TmuxPane::SttyAfter() const { return Slurp(folder_ + "/stty.after"); }

}  // namespace terminal_testing

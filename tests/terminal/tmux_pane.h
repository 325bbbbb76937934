// A program in a pane of a private tmux server (its own socket in a scratch
// folder, no configuration file), as a user at a terminal runs it: keys sent
// as tmux sends them (bytes, no releases), the pane captured with its
// colours, resized, hung up.
#pragma once

#include <string>
#include <vector>

namespace terminal_testing {

class TmuxPane {
 public:
  // Starts `command` (run by sh in folder) in a cols x rows pane, with the
  // environment variables env ("NAME=VALUE") set for it. The wrapper around
  // it writes `stty -a` before and after to stty.before and stty.after, the
  // program's pid to pid (the command is exec'd) and its status to status,
  // all in folder, and then keeps the pane open.
  TmuxPane(const std::string& folder, int cols, int rows, const std::string& command,
           const std::vector<std::string>& env);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // `tmux capture-pane -p -e -N`: the screen shown, with its colours.
  std::string Capture() const;
  // `tmux send-keys`, each a key name (Escape, C-c) or text.
  void SendKeys(const std::vector<std::string>& keys) const;
  void Resize(int cols, int rows) const;
  // `tmux display-message -p FORMAT` of the pane ("#{alternate_on}").
  std::string Query(const std::string& format) const;
  // Ends the server: the pane's terminal hangs up.
  void KillServer();

  // The program's pid once it wrote it (0 before), its status as the shell
  // saw it once it ended (-1 before).
  int Pid() const;
  int Status() const;
  // Waits up to seconds for the program to end; its status, or -1.
  int WaitForEnd(double seconds) const;
  std::string SttyBefore() const;
  std::string SttyAfter() const;

 private:
  std::string Tmux(const std::string& args) const;
  std::string folder_, socket_dir_, socket_;
  bool running_ = false;
};

}  // namespace terminal_testing

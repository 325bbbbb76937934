// A child process to run in the tests' X server (testing_support::XServer),
// and the few X requests the tests need: find the window, read its pixels,
// ask it to close as a window manager would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xtest {

// A program running with its standard output and error going to files.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // env: "NAME=VALUE" to set, "NAME" alone to remove.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const std::string& out_path, const std::string& err_path);
  pid_t Pid() const { return pid_; }
  // The exit code (128 + signal when killed); -1 when it has not ended
  // within the timeout (it is then killed).
  int Wait(int timeout_ms);

 private:
  pid_t pid_ = -1;
};

// Waits (up to timeout_ms) for a line of the trace file whose event part
// (after the time stamp) starts with `prefix`; returns that line or "".
std::string WaitForTrace(const std::string& path, const std::string& prefix, int timeout_ms);

struct WindowInfo {
  unsigned long id = 0;
  int width = 0, height = 0;
};

// The top-level window titled `title` on `display`; id 0 when none (yet).
WindowInfo FindWindow(const std::string& display, const std::string& title, int timeout_ms);
// The window's client area as 0xRRGGBB pixels, row after row.
std::vector<uint32_t> Capture(const std::string& display, const WindowInfo& window);
// Resizes the window as a user dragging its border would (and moves it to
// the screen's top left corner).
bool Resize(const std::string& display, const WindowInfo& window, int width, int height);
// WM_DELETE_WINDOW, as a window manager sends it when the user clicks close.
bool RequestClose(const std::string& display, const WindowInfo& window);

// The window's own icon (_NET_WM_ICON): its first image, as 0xAARRGGBB
// pixels, with its size; empty when the window sets none.
std::vector<uint32_t> WindowIcon(const std::string& display, const WindowInfo& window, int& width,
                                 int& height);

}  // namespace xtest

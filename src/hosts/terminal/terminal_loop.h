// The meeting of the show's thread and the main thread. The main thread
// owns the terminal: it reads the keys, and while the show is in graphics
// it draws the newest retrace snapshot, as often as the terminal takes it
// and never more than once a retrace; the show's thread only hands
// snapshots over and never waits for the terminal.
#pragma once

#include <cstdint>
#include <cstdio>

#include "os/wait.h"
#include "pc/host.h"
#include "hosts/terminal/cell_writer.h"

namespace termhost {

// ---- Show's thread -------------------------------------------------------
// Picture on or off (the video mode changed); off returns once the text
// screen is back on the terminal.
void PictureMode(bool on);
// The newest retrace snapshot, in graphics mode.
void PublishPicture(const pc::Picture& picture);
// The show has ended with this exit code.
void ShowEnded(int code);
// Set when a key went down; the show's thread sleeps on it in a wait.
os::Event* KeyWake();

// ---- Main thread ---------------------------------------------------------
struct LoopOptions {
  int picture_fd = 1;  // where the picture is written (tty.h)
  Colours colours = Colours::kDirect;
  int64_t frame_period = 0;  // ns between frames at least
  // Bytes a second the frames may take on average: after a frame of n
  // bytes the next waits n / byte_budget seconds (0: no limit).
  int64_t byte_budget = 0;
  // Where each frame sent is logged, "MONOTONIC_NS BYTES CELLS" (the
  // benchmark's figures); null for nowhere.
  std::FILE* frame_log = nullptr;
};
// Serves the show until it ends; returns its exit code.
int RunTerminalLoop(const LoopOptions& options);
// From a signal handler: the terminal changed its size.
void TerminalResizedFromSignal();

}  // namespace termhost

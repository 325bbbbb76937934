// When the presenting thread (present_thread.h) presents and how long it
// sleeps: at most one frame a display refresh, always the newest snapshot
// once its frame's time has come, one wake a frame whatever the show's pace,
// and no timer at all while nothing new comes.
#pragma once

#include <cstdint>

namespace hostcommon {

class FramePacer {
 public:
  // period: the display's refresh period in nanoseconds.
  explicit FramePacer(int64_t period) : period_(period) {}
  // The refresh period of a display that refreshes refresh_hz times a second.
  static int64_t PeriodOf(int refresh_hz);

  // What the thread does after a wake at `now` (CLOCK_MONOTONIC ns).
  struct Step {
    bool present = false;
    // Sleep until then, not woken by the show in between; -1: until woken
    // (the show wakes the thread for its next snapshot).
    int64_t deadline = -1;
  };
  // fresh: a new snapshot changed the picture; repaint: the window asked to
  // be drawn whole; asked: the main thread woke the thread (a repaint, a
  // screenshot), not the show or the deadline; now_please: present anything
  // waiting at once (a screenshot shows what it saves).
  Step Woken(int64_t now, bool fresh, bool repaint, bool asked, bool now_please = false);

 private:
  const int64_t period_;
  int64_t next_ = 0;       // no frame before this
  int64_t deadline_ = -1;  // as in the last Step
  bool waiting_ = false;   // a picture or a repaint waits for its frame
  // Whether the show hands over a snapshot for every frame (it changes the
  // picture at least as often as the display refreshes): then the thread
  // looks a frame after each one without being woken, one wake a frame.
  // Otherwise it waits to be woken, again one wake a frame. A look that
  // finds nothing new, or a wake that comes before the frame's time,
  // switches between the two.
  bool every_frame_ = true;
};

}  // namespace hostcommon

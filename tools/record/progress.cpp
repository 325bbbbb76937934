/*
 * Draws one status line on standard error, overwritten in place. Begin starts the clocks, OnTrace
 * drives Draw during the show, Work reports later stages, and both paths end in Show. End wipes
 * the line and stops drawing until the next Begin.
 */
#include "progress.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "outputs.h"
#include "pc/host.h"
#include "hosts/virtual/virtual_host.h"

namespace record {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(250);

// Rounds up, so 125.3 s becomes 126 and "2:06"; minutes run on past 59.
std::string Clock(double seconds) {
  if (seconds < 0) seconds = 0;
  const int s = static_cast<int>(std::ceil(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

}  // namespace

void Progress::Begin(bool enabled, int64_t length_ns) {
  enabled_ = enabled;
  length_ns_ = length_ns;
  start_ = last_draw_ = std::chrono::steady_clock::now();
}

void Progress::OnTrace(const std::string& line) {
  if (!enabled_) return;
  const std::size_t space = line.find(' ');
  // In "1234 Scene intro" the space is at 4, so the name starts at 11. Taken before the throttling
  // below, so that no scene change is missed.
  if (line.compare(space + 1, 6, "Scene ") == 0) scene_ = line.substr(space + 7);
  // The clock is read every few events only: a retrace makes one.
  if (++events_ % 16 != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < kRedraw) return;
  last_draw_ = now;
  Draw(vhost::EndTime());
}

void Progress::Draw(int64_t now_ns) {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double virtual_s = now_ns / 1e9;
  const double fps = wall > 0 ? static_cast<double>(pc::NextRetrace(now_ns)) / wall : 0;
  std::string text = "\r";
  text.append(scene_.empty() ? "starting" : scene_).append("  ").append(Clock(virtual_s));
  // With 20 of 60 virtual seconds done in 10 s of wall time, 40 * 10 / 20 gives "0:20 left".
  if (length_ns_ > 0) {
    text += " / " + Clock(length_ns_ / 1e9);
    // Virtual seconds per wall second so far carry on to the end.
    if (virtual_s > 0) text += "  " + Clock((length_ns_ / 1e9 - virtual_s) * wall / virtual_s) + " left";
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "  %.0f fps", fps);
  text += rate;
  Show(text);
}

void Progress::Work(const char* what, uint64_t done, uint64_t total) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // A new stage restarts its own clock and draws at once; within a stage, the call with done equal
  // to total also passes the throttle.
  if (work_ != what) {
    work_ = what;
    work_start_ = now;
  } else if (now - last_draw_ < kRedraw && done < total) {
    return;
  }
  last_draw_ = now;
  const double wall = std::chrono::duration<double>(now - work_start_).count();
  std::string text = "\r";
  text.append(what);
  if (total > 0) {
    char part[64];
    std::snprintf(part, sizeof part, "  %3.0f%%", 100.0 * static_cast<double>(done) / total);
    text += part;
    // 25 of 100 units after 5 s gives 5 * 75 / 25, so "0:15 left"; the first half second gives no
    // estimate.
    if (done > 0 && wall > 0.5) text += "  " + Clock(wall * (total - done) / done) + " left";
  }
  Show(text);
}

void Progress::Show(const std::string& text) {
  // The escape sequence erases what a longer earlier line left behind.
  std::fputs((text + "\x1b[K").c_str(), stderr);
  if (!shown_) SetInterruptText("\r\x1b[K");
  shown_ = true;
}

void Progress::End() {
  if (shown_) std::fputs("\r\x1b[K", stderr);
  // Emptied only after the line is cleared, so that an interrupt in between still clears it.
  if (shown_) SetInterruptText("");
  shown_ = false;
  enabled_ = false;
}

}  // namespace record

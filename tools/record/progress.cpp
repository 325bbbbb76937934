#include "progress.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pc/host.h"
#include "hosts/virtual/virtual_host.h"

namespace record {
namespace {

constexpr auto kRedraw = std::chrono::milliseconds(250);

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
  if (length_ns_ > 0) {
    text += " / " + Clock(length_ns_ / 1e9);
    // Virtual seconds per wall second so far carry on to the end.
    if (virtual_s > 0) text += "  " + Clock((length_ns_ / 1e9 - virtual_s) * wall / virtual_s) + " left";
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "  %.0f fps", fps);
  text += rate;
  text += "\x1b[K";
  std::fputs(text.c_str(), stderr);
  shown_ = true;
}

void Progress::End() {
  if (shown_) std::fputs("\r\x1b[K", stderr);
  shown_ = false;
  enabled_ = false;
}

}  // namespace record

// The host functions of the browser page. The show runs on the page's own
// thread (no shared memory, so that the page runs from any server, from a
// file and inside another site's frame): each wait hands the thread back to
// the browser (Asyncify unwinds the show's stack and rewinds it at the
// wake), and the keys, the animation frames and the audio's requests come
// in between.
#include <emscripten.h>

#include <algorithm>

#include "hosts/common/local_time.h"
#include "pc/host.h"
#include "hosts/web/canvas_picture.h"
#include "hosts/web/web_host.h"

namespace webhost {
namespace {

PageClock clock;
int64_t start_time_of_day = 0;
CanvasPicture canvas;
bool frame_requested = false;
uint64_t newest_retrace = 0;  // of the picture the canvas is to hold
uint32_t retraces_seen = 0;
uint32_t retraces_skipped = 0;
uint64_t last_retrace = 0;
bool key_came = false;

// Sleeps the show for ms (woken early by a key when for_key, or by a
// resume after a pause); the page's thread meanwhile runs everything else.
// In the list of ASYNCIFY_IMPORTS (web.mk).
EM_JS(void, dramor_sleep, (double ms, int for_key),
      { Asyncify.handleSleep(function(wakeUp) { Module.page.sleep(ms, !!for_key, wakeUp); }); });

}  // namespace

PageClock& TheClock() { return clock; }

void StartClock(int64_t time_of_day_ns) {
  clock.Start(emscripten_get_now());
  start_time_of_day = time_of_day_ns >= 0 ? time_of_day_ns : hostcommon::LocalTimeOfDayNs();
}

void KeyCame() {
  key_came = true;
  EM_ASM({ Module.page.wake(true); });
}

void Resumed() {
  EM_ASM({ Module.page.wake(false); });
}

RetraceCounts Counts() { return {retraces_seen, retraces_skipped}; }

}  // namespace webhost

// The picture for the page's animation frame: the RGBA bytes and the
// rectangle to draw again (x, y, w, h, then the retrace it shows as two
// 32-bit halves), valid until the show runs again.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* dramor_take_picture() {
  static int32_t out[7];
  const picture::Rect& r = webhost::canvas.Dirty();
  out[0] = reinterpret_cast<int32_t>(webhost::canvas.Rgba());
  out[1] = r.x;
  out[2] = r.y;
  out[3] = r.w;
  out[4] = r.h;
  out[5] = static_cast<int32_t>(webhost::newest_retrace & 0xFFFFFFFFu);
  out[6] = static_cast<int32_t>(webhost::newest_retrace >> 32);
  webhost::canvas.ClearDirty();
  webhost::frame_requested = false;
  return out;
}

namespace host {

int64_t Now() { return webhost::clock.Now(emscripten_get_now()); }

void WaitUntil(int64_t t) {
  for (;;) {
    const int64_t left = t - Now();
    if (left <= 0 && !webhost::clock.Paused()) return;
    // Paused: asleep until the page resumes the clock.
    webhost::dramor_sleep(webhost::clock.Paused() ? -1.0 : static_cast<double>(left) / 1e6, 0);
  }
}

void WaitUntilOrKey(int64_t t, int64_t) {
  webhost::key_came = false;
  for (;;) {
    const int64_t left = t - Now();
    if (!webhost::clock.Paused() && (left <= 0 || webhost::key_came || pc::KeyPressed())) return;
    webhost::dramor_sleep(webhost::clock.Paused() ? -1.0 : static_cast<double>(left) / 1e6, 1);
  }
}

void Retrace(uint64_t n, const pc::Picture& picture) {
  if (webhost::retraces_seen > 0 && n > webhost::last_retrace + 1)
    webhost::retraces_skipped += static_cast<uint32_t>(n - webhost::last_retrace - 1);
  webhost::last_retrace = n;
  ++webhost::retraces_seen;
  if (picture.mode != pc::kGraphicsMode) return;
  // Only a picture that differs from the canvas's asks for a frame: a hold
  // leaves the page, its compositor and the GPU idle.
  if (!webhost::canvas.Update(picture)) return;
  webhost::newest_retrace = n;
  if (webhost::frame_requested) return;
  webhost::frame_requested = true;
  EM_ASM({ Module.page.requestFrame(); });
}

void VideoModeChanged(uint8_t mode) {
  // The canvas keeps the last picture while the text screen shows.
  EM_ASM({ Module.page.mode($0); }, mode);
}

void TraceLine(std::string_view line) {
  if (!webhost::TraceKept()) return;
  EM_ASM({ Module.page.trace(UTF8ToString($0, $1)); }, line.data(), line.size());
}

int64_t StartTimeOfDay() { return webhost::start_time_of_day; }

// The page's own copy of the program file: its picture behind the
// packed-data trailer, as the shipped program carries it.
std::string ProgramPath() { return "/dramor"; }

bool WriteText(std::string_view utf8) {
  EM_ASM({ Module.page.text(UTF8ToString($0, $1)); }, utf8.data(), utf8.size());
  return true;
}

bool ClearText() {
  EM_ASM({ Module.page.clearText(); });
  return true;
}

bool FlushText() { return true; }

void WriteMessage(std::string_view line) {
  EM_ASM({ Module.page.message(UTF8ToString($0, $1)); }, line.data(), line.size());
}

}  // namespace host

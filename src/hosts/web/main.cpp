// dramor in a web page, on the page's own thread: main runs the show, whose
// waits hand the thread back to the browser (host.cpp). The page's keys come
// here between them; the animation frames and the audio are the page's
// (dramor-page.js), asked for by the show's side.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

#include "pc/host.h"
#include "hosts/picture/layout.h"
#include "hosts/web/keymap.h"
#include "hosts/web/web_host.h"

namespace webhost {
namespace {

double start_time_of_day_ms = -1;
bool keep_trace = false;
bool show_running = false;
// The makes the show was given: only their releases go to it (a key that
// went down as the browser's, Ctrl+R, comes up unseen too).
bool down[128] = {};

bool SetPaused(PageClock::Reason reason, bool on) {
  PageClock& clock = TheClock();
  const bool was = clock.Paused();
  const bool now = clock.SetPaused(reason, on, emscripten_get_now());
  if (was != now) {
    EM_ASM({ Module.page.paused(!!$0); }, now ? 1 : 0);
    if (!now) Resumed();
  }
  return now;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
  if (!show_running) return EM_FALSE;
  const Route route = RouteOf(event->code, event->ctrlKey, event->altKey, event->metaKey);
  const PcKey key = KeyOf(event->code);
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    if (key.make != 0 && down[key.make]) {
      down[key.make] = false;
      pc::KeyUp(key.make);
    }
    return route == Route::kShow || route == Route::kPause;
  }
  if (route == Route::kPause) {
    if (!event->repeat) SetPaused(PageClock::kUser, !TheClock().PausedFor(PageClock::kUser));
    return EM_TRUE;
  }
  if (route == Route::kBrowser) return EM_FALSE;
  // A held key repeats as the PC keyboard's typematic repeat does, at the
  // browser's rate: its make code and its character come again, as a press.
  pc::KeyModifiers held;
  held.shift = event->shiftKey;
  held.ctrl = event->ctrlKey;
  held.alt = event->altKey;
  const int locks = EM_ASM_INT({ return Module.page.locks(); });
  held.caps_lock = (locks & 1) != 0;
  held.num_lock = (locks & 2) != 0;
  down[key.make] = true;
  pc::KeyDown(key.make, pc::KeyCharacter(key.make, key.extended, held));
  KeyCame();
  return route == Route::kShow;
}

}  // namespace

bool TraceKept() { return keep_trace; }

}  // namespace webhost

// The page's settings, before it calls main: the time of day at the start in
// milliseconds since midnight (negative for the local time), and whether to
// keep the event trace.
extern "C" EMSCRIPTEN_KEEPALIVE void dramor_configure(double time_of_day_ms, int keep_trace) {
  webhost::start_time_of_day_ms = time_of_day_ms;
  webhost::keep_trace = keep_trace != 0;
}

// The retrace counts now, for the page's rate check.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t dramor_retraces_seen() { return webhost::Counts().seen; }
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t dramor_retraces_skipped() { return webhost::Counts().skipped; }

// Pause (reason 1, the user's) or a hidden tab (2) on or off; returns
// whether the machine is paused now.
extern "C" EMSCRIPTEN_KEEPALIVE int dramor_pause(int reason, int on) {
  return webhost::SetPaused(static_cast<webhost::PageClock::Reason>(reason), on != 0) ? 1 : 0;
}

// A key of the page's own controls: Esc from a tap goes down (1) and up (0).
extern "C" EMSCRIPTEN_KEEPALIVE void dramor_escape(int down) {
  if (!webhost::show_running) return;
  const webhost::PcKey esc = webhost::KeyOf("Escape");
  if (down != 0) {
    webhost::down[esc.make] = true;
    pc::KeyDown(esc.make, pc::KeyCharacter(esc.make, false, {}));
    webhost::KeyCame();
  } else if (webhost::down[esc.make]) {
    webhost::down[esc.make] = false;
    pc::KeyUp(esc.make);
  }
}

// Where the picture goes in a frame of this many device pixels, as the
// window lays it out (its sharp scaling): x, y, width, height of the 4:3
// area, then the whole-pixel scales drawn before the smooth fit to it.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* dramor_layout(int width, int height) {
  static int32_t out[6];
  const picture::Layout layout = picture::LayoutFor(width, height);
  out[0] = layout.picture.x;
  out[1] = layout.picture.y;
  out[2] = layout.picture.w;
  out[3] = layout.picture.h;
  out[4] = layout.scale_x;
  out[5] = layout.scale_y;
  return out;
}

int main(int argc, char** argv) {
  pc::SetCommandLine(argc, argv);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, webhost::OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, webhost::OnKey);
  webhost::show_running = true;
  webhost::StartClock(
      webhost::start_time_of_day_ms < 0 ? -1 : static_cast<int64_t>(webhost::start_time_of_day_ms * 1e6));
  const int code = pc::RunShow(&show::Main);
  webhost::show_running = false;
  EM_ASM({ Module.page.ended($0); }, code);
  return code;
}

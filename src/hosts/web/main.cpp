// dramor in a web page. The show runs on its own thread (a worker), as on its
// own CPU; the page's thread takes keys and shows the newest retrace on each
// animation frame, and the page's AudioWorklet plays the audio ring.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "pc/host.h"
#include "hosts/picture/colours.h"
#include "hosts/web/audio_ring.h"
#include "hosts/web/keymap.h"
#include "hosts/web/outbox.h"
#include "hosts/web/web_host.h"

namespace webhost {
namespace {

double start_time_of_day_ms = -1;
bool keep_trace = false;
std::atomic<bool> show_running{false};

Outbox::Batch batch;
pc::Picture shown{};
pc::Picture last{};  // what the canvas holds
bool on_canvas = false;
uint32_t rgba[pc::kScreenBytes];

// The picture as the monitor shows it, as the canvas's RGBA bytes: the
// shared colours with red and blue swapped, since ImageData holds R, G, B, A
// in memory order where 0xAARRGGBB on a little-endian machine holds B, G, R, A.
void ToRgba(const pc::Picture& picture) {
  uint32_t palette[pc::kDacEntries];
  picture::PaletteToArgb(picture.dac, palette);
  for (uint32_t& c : palette) c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
  for (int y = 0; y < pc::kScreenHeight; ++y)
    picture::RowToArgb(picture.pixels + y * pc::kScreenWidth, palette, rgba + y * pc::kScreenWidth);
}

EM_BOOL OnFrame(double, void*) {
  TheOutbox().Take(batch, shown);
  for (const std::string& line : batch.trace) EM_ASM({ Module.page.trace(UTF8ToString($0)); }, line.c_str());
  if (batch.mode_changed) EM_ASM({ Module.page.mode($0); }, batch.mode);
  if (batch.cleared) EM_ASM({ Module.page.clearText(); });
  if (!batch.text.empty()) EM_ASM({ Module.page.text(UTF8ToString($0)); }, batch.text.c_str());
  for (const std::string& line : batch.messages)
    EM_ASM({ Module.page.message(UTF8ToString($0)); }, line.c_str());
  if (batch.has_picture) {
    // A picture that shows what the canvas already holds is not drawn again
    // (the title's holds, the picture scene): only its retrace is noted.
    const bool same = on_canvas && std::memcmp(shown.pixels, last.pixels, sizeof last.pixels) == 0 &&
                      std::memcmp(shown.dac, last.dac, sizeof last.dac) == 0;
    if (!same) {
      ToRgba(shown);
      std::memcpy(&last, &shown, sizeof last);
      on_canvas = true;
    }
    EM_ASM({ Module.page.present($0, $1); }, same ? 0 : rgba, static_cast<double>(batch.picture_n));
  }
  const RetraceCounts& counts = TheRetraceCounts();
  EM_ASM({ Module.page.stats($0, $1, $2); }, counts.seen.load(), counts.skipped.load(),
         TheAudioRing().underruns.load());
  if (!batch.ended) return EM_TRUE;
  show_running = false;
  EM_ASM({ Module.page.ended($0); }, batch.exit_code);
  return EM_FALSE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
  if (!show_running || IsFullscreenToggle(event->code)) return EM_FALSE;
  const PcKey key = KeyOf(event->code);
  if (key.make == 0) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    pc::KeyUp(key.make);
    return EM_TRUE;
  }
  // A held key repeats as the PC keyboard's typematic repeat does, at the
  // browser's rate: its make code and its character come again, as a press.
  pc::KeyModifiers held;
  held.shift = event->shiftKey;
  held.ctrl = event->ctrlKey;
  held.alt = event->altKey;
  const int locks = EM_ASM_INT({ return Module.page.locks(); });
  held.caps_lock = (locks & 1) != 0;
  held.num_lock = (locks & 2) != 0;
  pc::KeyDown(key.make, pc::KeyCharacter(key.make, key.extended, held));
  return EM_TRUE;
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

// The retrace counts at this instant, for the page's rate check (the counts
// it gets on animation frames are up to a frame old).
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t dramor_retraces_seen() { return webhost::TheRetraceCounts().seen; }
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t dramor_retraces_skipped() {
  return webhost::TheRetraceCounts().skipped;
}

int main(int argc, char** argv) {
  pc::SetCommandLine(argc, argv);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, webhost::OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, webhost::OnKey);
  webhost::show_running = true;
  emscripten_request_animation_frame_loop(webhost::OnFrame, nullptr);
  const int64_t time_of_day =
      webhost::start_time_of_day_ms < 0 ? -1 : static_cast<int64_t>(webhost::start_time_of_day_ms * 1e6);
  std::thread([time_of_day] {
    webhost::StartClock(time_of_day);
    webhost::TheOutbox().Ended(pc::RunShow(&show::Main));
  }).detach();
  // The page's thread returns to the browser; the runtime stays up for the
  // show's thread and the animation frames.
  return 0;
}

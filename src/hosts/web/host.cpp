// The host functions of the browser page: the page's clock with waits by
// relative sleeps, and everything for the page handed to the outbox, which
// the page's thread empties on its animation frames.
#include <emscripten.h>
#include <time.h>

#include <cerrno>
#include <ctime>

#include "hosts/common/local_time.h"
#include "pc/host.h"
#include "hosts/web/outbox.h"
#include "hosts/web/web_host.h"

namespace webhost {
namespace {

double start_ms = 0;
int64_t start_time_of_day = 0;

}  // namespace

void StartClock(int64_t time_of_day_ns) {
  start_ms = emscripten_get_now();
  if (time_of_day_ns >= 0) {
    start_time_of_day = time_of_day_ns;
    return;
  }
  start_time_of_day = hostcommon::LocalTimeOfDayNs();
}

}  // namespace webhost

namespace host {

// performance.now() of the show's own thread: the show's clock is read on
// that thread only, so the time origins of the page's threads never mix.
int64_t Now() { return static_cast<int64_t>((emscripten_get_now() - webhost::start_ms) * 1e6); }

void WaitUntil(int64_t t) {
  // Relative sleeps toward the deadline: this emscripten's clock_nanosleep
  // takes an absolute time as a duration. Each sleep ends at or after its
  // length, so the loop only ever closes in on t and never passes it early.
  for (;;) {
    const int64_t left = t - Now();
    if (left <= 0) return;
    timespec d{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    while (nanosleep(&d, &d) == -1 && errno == EINTR) {
    }
  }
}

void WaitUntilOrKey(int64_t t, int64_t) {
  // The page's keys come from its own thread with no way to wake this one:
  // a look at the keyboard every millisecond.
  for (;;) {
    const int64_t left = t - Now();
    if (left <= 0 || pc::KeyPressed()) return;
    WaitUntil(Now() + std::min<int64_t>(left, 1000000));
  }
}

void Retrace(uint64_t n, const pc::Picture& picture) {
  webhost::RetraceCounts& counts = webhost::TheRetraceCounts();
  const uint32_t seen = counts.seen.load();
  if (seen > 0 && n > counts.last.load() + 1)
    counts.skipped += static_cast<uint32_t>(n - counts.last.load() - 1);
  counts.last = n;
  counts.seen = seen + 1;
  if (picture.mode == pc::kGraphicsMode) webhost::TheOutbox().Picture(n, picture);
}

void VideoModeChanged(uint8_t mode) { webhost::TheOutbox().Mode(mode); }

void TraceLine(std::string_view line) {
  if (webhost::TraceKept()) webhost::TheOutbox().Trace(line);
}

int64_t StartTimeOfDay() { return webhost::start_time_of_day; }

// The page's own copy of the program file: its picture behind the
// packed-data trailer, as the shipped program carries it.
std::string ProgramPath() { return "/dramor"; }

bool WriteText(std::string_view utf8) {
  webhost::TheOutbox().Text(utf8);
  return true;
}

bool ClearText() {
  webhost::TheOutbox().ClearText();
  return true;
}

// The outbox is emptied by the page's thread on its next frame.
bool FlushText() { return true; }

void WriteMessage(std::string_view line) { webhost::TheOutbox().Message(line); }

}  // namespace host

// The emulated PC's shared models: display memory, the DAC behind its ports,
// the retrace and the delays on the host's clock, the keyboard, the DOS clock,
// the text screen and the program's end.
#include <atomic>
#include <charconv>
#include <cstring>
#include <string>

#include "os/signals.h"
#include "pc/host.h"
#include "pc/dac.h"
#include "pc/keyboard.h"
#include "pc/sound/engine.h"
#include "pc/text_screen.h"
#include "pc/timing.h"

namespace pc {
namespace {

// Unwinds the show's thread from Exit or RunError up to RunShow.
struct ProgramEnd {
  int code;
};

// Set by the host before the run; kept across runs.
struct Config {
  std::string command_line;
} config;

// Reset at the start of every RunShow.
struct Machine {
  // Display memory is the pixels of the picture handed to the host at each
  // retrace: the monitor scans it as it stands, so a retrace copies only the
  // DAC and the mode into it, never the 64 KB.
  Picture screen = {};
  Dac dac;
  uint8_t mode = kTextMode;
  uint64_t next_retrace = 0;  // the first retrace the show's clock has not reached
  int64_t deadline = 0;       // where the last delay or wait ended
  int64_t woke = 0;           // when the host returned from it (late by its wake-up latency)
  void (*abort_handler)() = nullptr;
  bool ending = false;
} machine;

std::atomic<bool> abort_requested{false};

// A delay that starts within this much of the last wait's return continues
// its chain of deadlines, so that many short steps do not each add the host's
// wake-up latency; measured from the return, not the deadline, so that a
// wake-up delayed by a busy machine does not break the chain either.
constexpr int64_t kChainSlackNs = 2000000;
constexpr int64_t kNsPerMs = 1000000;

void CheckAbort() {
  if (!abort_requested.exchange(false) || machine.ending) return;
  machine.ending = true;
  if (machine.abort_handler) machine.abort_handler();
  Exit(0);
}

// The clock has reached retrace machine.next_retrace (and not passed t): the
// monitor takes the picture that display memory and DAC hold at that instant.
void PassRetrace(int64_t t, bool act_on_requests) {
  // A host that fell behind (a slow load on the real-time host) shows only
  // the newest retrace, not a burst of stale ones.
  const uint64_t newest = NextRetrace(host::Now()) - 1;
  if (newest > machine.next_retrace && RetraceTime(newest) <= t) machine.next_retrace = newest;
  Picture& picture = machine.screen;
  std::memcpy(picture.dac, machine.dac.Entries(), sizeof picture.dac);
  picture.mode = machine.mode;
  char frame[32] = "Frame ";
  const char* frame_end = std::to_chars(frame + 6, frame + sizeof frame, machine.next_retrace).ptr;
  Trace(std::string_view(frame, static_cast<std::size_t>(frame_end - frame)));
  host::Retrace(machine.next_retrace, picture);
  ++machine.next_retrace;
  // A long delay still sees a request within a frame.
  if (act_on_requests) CheckAbort();
}

// Moves the show's clock to t, passing every retrace on the way.
void AdvanceTo(int64_t t, bool act_on_requests = true) {
  for (;;) {
    const int64_t at = RetraceTime(machine.next_retrace);
    if (at > t) break;
    host::WaitUntil(at);
    PassRetrace(t, act_on_requests);
  }
  host::WaitUntil(t);
  machine.woke = host::Now();
  if (act_on_requests) CheckAbort();
}

}  // namespace

uint8_t* VideoMemory() { return machine.screen.pixels; }

void SetVideoMode(uint8_t mode) {
  Trace("SetVideoMode " + std::to_string(mode));
  // The BIOS clears display memory on a mode switch (bit 7 of the mode is 0).
  std::memset(machine.screen.pixels, 0, sizeof machine.screen.pixels);
  machine.mode = mode;
  host::VideoModeChanged(mode);
}

void AwaitRetrace() {
  uint64_t n = NextRetrace(host::Now());
  if (n < machine.next_retrace) n = machine.next_retrace;
  const int64_t at = RetraceTime(n);
  AdvanceTo(at);
  machine.deadline = at;
}

// Where a delay that starts now begins its chain of deadlines.
int64_t ChainBase() {
  const int64_t now = host::Now();
  return (now - machine.woke <= kChainSlackNs) ? machine.deadline : now;
}

void Delay(unsigned ms) {
  const int64_t target = ChainBase() + static_cast<int64_t>(ms) * kNsPerMs;
  AdvanceTo(target);
  machine.deadline = target;
}

unsigned DelayUntilKey(unsigned steps) {
  if (steps == 0) return 0;
  const int64_t base = ChainBase();
  const int64_t end = base + static_cast<int64_t>(steps) * kNsPerMs;
  // Asleep until a key comes or the last step ends, waking only for the
  // retraces on the way (and whenever the host returns early).
  while (!TheKeyboard().KeyWaiting()) {
    const int64_t at = RetraceTime(machine.next_retrace);
    const int64_t stop = at < end ? at : end;
    if (host::Now() < stop) {
      host::WaitUntilOrKey(stop, base + kNsPerMs);
      continue;
    }
    if (at > end) break;
    PassRetrace(end, true);
  }
  // The step the key fell in: step k ends at base + k ms, and a key is seen
  // at the end of the step during which it went down.
  const int64_t since = host::Now() - base;
  int64_t step = (since + kNsPerMs - 1) / kNsPerMs;
  if (step < 1) step = 1;
  if (step > static_cast<int64_t>(steps)) step = steps;
  const int64_t target = base + step * kNsPerMs;
  AdvanceTo(target);
  machine.deadline = target;
  return static_cast<unsigned>(step);
}

void PortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C7: machine.dac.SetReadIndex(value); break;
    case 0x3C8: machine.dac.SetWriteIndex(value); break;
    case 0x3C9: machine.dac.Write(value); break;
    default: break;
  }
}

uint8_t PortIn(uint16_t port) {
  switch (port) {
    case 0x3C9: return machine.dac.Read();
    case 0x60: return TheKeyboard().Port60();
    default: return 0xFF;  // nothing answers on the bus
  }
}

bool KeyPressed() { return TheKeyboard().KeyWaiting(); }

uint8_t ReadKey() {
  const uint8_t c = TheKeyboard().TakeKey();
  Trace("KeyRead " + std::to_string(c));
  return c;
}

DosTime GetTime() { return TimeOfDayAt(host::StartTimeOfDay() + host::Now()); }

uint16_t StartupTextMode() { return kTextMode; }

void RestoreTextMode(uint16_t mode) {
  // The terminal is the text screen: going back to the start-up text mode
  // only has to leave display memory as the BIOS would.
  machine.mode = static_cast<uint8_t>(mode & 0xFF);
}

void ClearTextScreen() { text::Clear(); }

void WriteLine(std::string_view cp437) { text::WriteLine(cp437); }

const std::string& CommandLine() { return config.command_line; }

namespace {

void ReportRunError(int code, std::string_view place) {
  // What the show printed comes before the report, as on the one DOS screen.
  text::Flush();
  std::string report = "Runtime error " + std::to_string(code) + " at ";
  report += place;
  host::WriteMessage(report);
}

}  // namespace

void RunError(int code, std::string_view place) {
  ReportRunError(code, place);
  throw ProgramEnd{code};
}

void Exit(int code) { throw ProgramEnd{code}; }

void Trace(std::string_view event) {
  // Made on the stack when it fits, as every retrace's line does: 70 lines
  // a second that a host without a trace only throws away.
  char buffer[128];
  char* p = std::to_chars(buffer, buffer + 24, host::Now() / 1000).ptr;
  *p++ = ' ';
  if (event.size() <= static_cast<std::size_t>(buffer + sizeof buffer - p)) {
    std::memcpy(p, event.data(), event.size());
    host::TraceLine(std::string_view(buffer, static_cast<std::size_t>(p - buffer) + event.size()));
    return;
  }
  std::string line(buffer, p);
  line += event;
  host::TraceLine(line);
}

void SetAbortHandler(void (*handler)()) { machine.abort_handler = handler; }

void SetCommandLine(int argc, const char* const* argv) {
  config.command_line.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) config.command_line += ' ';
    config.command_line += argv[i];
  }
}

void RequestAbort() { abort_requested = true; }

void PullAudio(float* out, std::size_t frames) { sound::Pull(out, frames); }

void PullAudioInShowTime(float* out, std::size_t frames) { sound::Pull(out, frames, sound::Loading::kAwait); }

bool AbortRequested() { return abort_requested; }

void CheckAbortRequest() {
  // Before the show names its exit screen (the text phase, where nothing
  // waits), a request stays for the first wait or load after it.
  if (machine.abort_handler) CheckAbort();
}

int RunShow(void (*show)()) {
  machine = Machine();
  // A request that came before the run (a signal between the handlers'
  // installation and this point) is kept: it acts at the show's first wait
  // after the exit screen is named. The run's own start takes none.
  TheKeyboard().Reset();
  // A reader of the text screen that goes away (dramor ? | head -1) must end
  // the program with the run-time error report, not kill it unseen: the
  // write then fails instead of raising SIGPIPE.
  os::IgnoreBrokenPipe();
  int code = 0;
  try {
    AdvanceTo(0, false);
    show();
  } catch (const ProgramEnd& end) {
    code = end.code;
  }
  // No sound outlives the program, whichever way it ended.
  sound::Shutdown();
  // The text still buffered fails at this flush; a run that has already
  // stopped with a run-time error keeps that one.
  if (!text::Flush() && code == 0) {
    ReportRunError(text::kWriteFault, text::kPlace);
    code = text::kWriteFault;
  }
  Trace("Exit " + std::to_string(code));
  // The next run in the same process starts without this run's request.
  abort_requested = false;
  return code;
}

}  // namespace pc

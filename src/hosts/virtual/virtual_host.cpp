// The virtual host: time moves only when the show waits, so a whole show runs
// in about a second and every run with the same options is the same.
#include "hosts/virtual/virtual_host.h"

#include <algorithm>
#include <vector>

#include "hosts/common/printable.h"
#include "hosts/common/show_files.h"

namespace vhost {
namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr std::size_t kAudioChunk = 1024;

struct KeyChange {
  int64_t at;
  bool down;
  uint8_t scan;
  uint8_t character;
};

// Outside a run the host answers from default options, so that a call into
// the PC before the first run or after one (a test, a tool) reads no dangling
// or null options.
const Options kNoOptions;

// Reset at the start of every run; the trace and end time stay readable after it.
struct RunState {
  const Options* options = &kNoOptions;
  int64_t now = 0;
  std::vector<KeyChange> keys;  // in time order
  std::size_t next_key = 0;
  uint64_t audio_frames = 0;  // frames handed to on_audio so far
  bool audio_opened = false;  // the sound engine began its output
  std::vector<std::string> trace;
} state;

std::vector<float> audio_buffer;

void DeliverKeys(int64_t t) {
  while (state.next_key < state.keys.size() && state.keys[state.next_key].at <= t) {
    const KeyChange& k = state.keys[state.next_key++];
    state.now = k.at;
    if (k.down)
      pc::KeyDown(k.scan, k.character);
    else
      pc::KeyUp(k.scan);
  }
}

// Exactly the samples that the elapsed virtual time holds.
void RenderAudio(int64_t t) {
  if (!state.options->on_audio) return;
  const uint64_t wanted = static_cast<uint64_t>(static_cast<__int128>(t) * pc::kAudioRate / 1000000000);
  while (state.audio_frames < wanted) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<uint64_t>(kAudioChunk, wanted - state.audio_frames));
    audio_buffer.resize(n * pc::kAudioChannels);
    pc::PullAudioInShowTime(audio_buffer.data(), n);
    state.options->on_audio(audio_buffer.data(), n);
    state.audio_frames += n;
  }
}

}  // namespace

int Run(const Options& options, void (*show)()) {
  state = {};
  state.options = &options;
  // Back to the defaults however the run ends: the caller's options may not
  // outlive it.
  struct Restore {
    ~Restore() { state.options = &kNoOptions; }
  } restore;
  for (const KeyEvent& k : options.keys) {
    state.keys.push_back({k.down_ms * kNsPerMs, true, k.scan, k.character});
    state.keys.push_back({(k.down_ms + k.hold_ms) * kNsPerMs, false, k.scan, 0});
  }
  std::stable_sort(state.keys.begin(), state.keys.end(),
                   [](const KeyChange& a, const KeyChange& b) { return a.at < b.at; });
  std::vector<const char*> argv{"dramor"};
  for (const std::string& w : options.words) argv.push_back(w.c_str());
  pc::SetCommandLine(static_cast<int>(argv.size()), argv.data());
  return pc::RunShow(show);
}

const std::vector<std::string>& Trace() { return state.trace; }
int64_t EndTime() { return state.now; }
bool AudioOpened() { return state.audio_opened; }

}  // namespace vhost

namespace host {

int64_t Now() { return vhost::state.now; }

// Virtual time costs nothing: stop at every step's end, where the show
// would have looked at the keyboard, and so render the audio in the same
// pieces as single steps would.
void WaitUntilOrKey(int64_t t, int64_t first_step_end) {
  constexpr int64_t kStep = 1000000;
  int64_t end = first_step_end;
  if (end <= vhost::state.now) end += ((vhost::state.now - end) / kStep + 1) * kStep;
  while (vhost::state.now < t) {
    WaitUntil(std::min(end, t));
    if (pc::KeyPressed()) return;
    end += kStep;
  }
}

void WaitUntil(int64_t t) {
  if (t < vhost::state.now) return;
  vhost::DeliverKeys(t);
  vhost::state.now = t;
  vhost::RenderAudio(t);
}

void Retrace(uint64_t n, const pc::Picture& picture) {
  const vhost::Options& o = *vhost::state.options;
  if (o.on_frame && (o.frames_all || o.frames.count(n))) o.on_frame(n, picture);
}

void VideoModeChanged(uint8_t) {}

void TraceLine(std::string_view line) {
  const vhost::Options& o = *vhost::state.options;
  if (o.on_trace) o.on_trace(std::string(line));
  if (o.keep_trace) vhost::state.trace.emplace_back(line);
}

int64_t StartTimeOfDay() { return vhost::state.options->start_time_of_day_ns; }

std::string ProgramPath() { return hostcommon::ProgramFile(vhost::state.options->program); }

bool AudioOpen() {
  vhost::state.audio_opened = true;
  return true;
}
void AudioClose() {}

// The recorder prints what the window's program prints.
bool WriteText(std::string_view utf8) { return pc::terminal::Write(utf8); }
bool ClearText() { return pc::terminal::Clear(); }
// The text goes out by write(2) as it is written: nothing waits in a buffer.
bool FlushText() { return true; }
// A line may carry bytes of a file (a driver file's unknown key): none of
// them reaches the terminal as a control.
void WriteMessage(std::string_view line) { pc::terminal::Message(hostcommon::Printable(line)); }

}  // namespace host

// The virtual host: time moves only when the show waits, so a whole show runs
// in about a second and every run with the same options is the same.
#include "platform/virtual/virtual_host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/scancodes.h"
#include "platform/sound/engine.h"

namespace vhost {
namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int kAudioRate = 48000;
constexpr std::size_t kAudioChunk = 1024;

struct KeyChange {
  int64_t at;
  bool down;
  uint8_t scan;
  uint8_t character;
};

// Reset at the start of every Run.
struct Run {
  const Options* options = nullptr;
  int64_t now = 0;
  std::vector<KeyChange> keys;  // in time order
  std::size_t next_key = 0;
  uint64_t audio_frames = 0;  // frames handed to on_audio so far
  std::vector<std::string> trace;
} run;

std::vector<float> audio_buffer;

void DeliverKeys(int64_t t) {
  while (run.next_key < run.keys.size() && run.keys[run.next_key].at <= t) {
    const KeyChange& k = run.keys[run.next_key++];
    run.now = k.at;
    if (k.down)
      pc::TheKeyboard().Press(k.scan, k.character);
    else
      pc::TheKeyboard().Release(k.scan);
  }
}

// Exactly the samples that the elapsed virtual time holds.
void RenderAudio(int64_t t) {
  if (!run.options->on_audio) return;
  const uint64_t wanted = static_cast<uint64_t>(static_cast<__int128>(t) * kAudioRate / 1000000000);
  while (run.audio_frames < wanted) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<uint64_t>(kAudioChunk, wanted - run.audio_frames));
    audio_buffer.resize(n * 2);
    sound::Pull(audio_buffer.data(), n);
    run.options->on_audio(audio_buffer.data(), n);
    run.audio_frames += n;
  }
}

// Hands each item of a comma-separated list ("a,,b" has an empty second one)
// to parse, in order, until one is refused.
template <typename Parse>
bool EachItem(const std::string& text, Parse parse) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    if (!parse(text.substr(pos, comma - pos))) return false;
    pos = comma + 1;
  }
  return true;
}

}  // namespace

int Run(const Options& options, void (*show)()) {
  run = {};
  run.options = &options;
  for (const KeyEvent& k : options.keys) {
    run.keys.push_back({k.down_ms * kNsPerMs, true, k.scan, k.character});
    run.keys.push_back({(k.down_ms + k.hold_ms) * kNsPerMs, false, k.scan, 0});
  }
  std::stable_sort(run.keys.begin(), run.keys.end(),
                   [](const KeyChange& a, const KeyChange& b) { return a.at < b.at; });
  std::vector<const char*> argv{"dramor"};
  for (const std::string& w : options.words) argv.push_back(w.c_str());
  pc::SetCommandLine(static_cast<int>(argv.size()), argv.data());
  const int code = pc::RunShow(show);
  return code;
}

const std::vector<std::string>& Trace() { return run.trace; }
int64_t EndTime() { return run.now; }

bool ParseStartTime(const std::string& text, int64_t& ns) {
  unsigned h, m, s, hh;
  char tail;
  if (text.size() != 11 || std::sscanf(text.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hh, &tail) != 4)
    return false;
  if (h > 23 || m > 59 || s > 59 || hh > 99) return false;
  ns = ((static_cast<int64_t>(h) * 3600 + m * 60 + s) * 100 + hh) * 10000000;
  return true;
}

bool ParseKeys(const std::string& text, std::vector<KeyEvent>& keys, std::string& error) {
  return EachItem(text, [&](const std::string& item) {
    long long ms = 0, hold = 50;
    char name[16] = {};
    int used = 0;
    if (std::sscanf(item.c_str(), "%lld+%lld:%15s%n", &ms, &hold, name, &used) != 3 &&
        std::sscanf(item.c_str(), "%lld:%15s%n", &ms, name, &used) != 2) {
      error = "bad key \"" + item + "\" (want MS:KEY or MS+HOLD:KEY)";
      return false;
    }
    // Times start with a digit (no sign, no blank) and stay within a day, so
    // that their nanoseconds cannot overflow.
    constexpr long long kMaxMs = 24LL * 3600 * 1000;
    if (static_cast<std::size_t>(used) != item.size() || !std::isdigit(static_cast<unsigned char>(item[0])) ||
        ms < 0 || hold < 0 || ms > kMaxMs || hold > kMaxMs || item.find("+-") != std::string::npos ||
        item.find("+ ") != std::string::npos) {
      error = "bad key \"" + item + "\"";
      return false;
    }
    const std::string key(name);
    KeyEvent event{ms, hold, 0, 0};
    if (key == "esc")
      event = {ms, hold, 27, pc::kScanEsc};
    else if (key == "space")
      event = {ms, hold, 32, pc::kScanSpace};
    else if (key == "enter")
      event = {ms, hold, 13, pc::kScanEnter};
    else if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
      event = {ms, hold, static_cast<uint8_t>(key[0]), pc::ScanCodeFor(key[0])};
    else {
      error = "unknown key \"" + key + "\" (esc, space, enter, a letter or a digit)";
      return false;
    }
    keys.push_back(event);
    return true;
  });
}

bool ParseFrames(const std::string& text, Options& options) {
  if (text == "all") {
    options.frames_all = true;
    return true;
  }
  return EachItem(text, [&](const std::string& item) {
    // Digits and the range's dash only: %llu alone would also take a sign
    // and read "-1" as the largest number.
    if (item.empty() || item.front() == '-' || item.find_first_not_of("0123456789-") != std::string::npos) {
      return false;
    }
    unsigned long long a = 0, b = 0;
    int used = 0;
    if (std::sscanf(item.c_str(), "%llu-%llu%n", &a, &b, &used) == 2 &&
        static_cast<std::size_t>(used) == item.size()) {
      if (b < a || b - a > 10000000) return false;
    } else if (std::sscanf(item.c_str(), "%llu%n", &a, &used) == 1 &&
               static_cast<std::size_t>(used) == item.size()) {
      b = a;
    } else {
      return false;
    }
    // Up to b inclusive without stepping past it: b may be the largest number.
    for (unsigned long long n = a;; ++n) {
      options.frames.insert(n);
      if (n == b) break;
    }
    return true;
  });
}

}  // namespace vhost

namespace host {

int64_t Now() { return vhost::run.now; }

void WaitUntil(int64_t t) {
  if (t < vhost::run.now) return;
  vhost::DeliverKeys(t);
  vhost::run.now = t;
  vhost::RenderAudio(t);
}

void Retrace(uint64_t n, const pc::Picture& picture) {
  const vhost::Options& o = *vhost::run.options;
  if (o.on_frame && (o.frames_all || o.frames.count(n))) o.on_frame(n, picture);
}

void VideoModeChanged(uint8_t) {}

void TraceEvent(std::string_view event) {
  const vhost::Options& o = *vhost::run.options;
  if (!o.keep_trace && !o.on_trace) return;
  std::string line = std::to_string(vhost::run.now / 1000);
  line += ' ';
  line += event;
  if (o.on_trace) o.on_trace(line);
  if (o.keep_trace) vhost::run.trace.push_back(std::move(line));
}

int64_t StartTimeOfDay() { return vhost::run.options->start_time_of_day_ns; }

std::string ProgramPath() {
  const std::string& p = vhost::run.options->program;
  return p.empty() ? pc::ExecutablePath() : p;
}

bool AudioOpen() { return true; }
void AudioClose() {}

}  // namespace host

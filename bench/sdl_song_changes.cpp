// How long the show's thread is held at each song change on the real-time
// host: the show's song calls (StartSong, StopSong and the volume ramps
// around them, as the scenes make them) with the SDL audio device of the
// environment (SDL_AUDIODRIVER, ALSA's configuration). Prints, for each song
// change, the longest StartSong or StopSong call and the longest volume step
// of its ramps, over a few rounds of the show's four changes; and for each
// song started, how long after StartSong was called its first sample was
// rendered, and how far into the song that first Pull got (one device period,
// more when the song skipped what its load made it late by).
//
//   dramor-sdl-song-bench [CARD [ROUNDS]]   (CARD as on dramor's command line)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

#include "music/song_control.h"
#include "pc/host.h"
#include "hosts/sdl/clock.h"
#include "hosts/sdl/main_loop.h"
#include "pc/sound/engine.h"
#include "program/options.h"

namespace {

int rounds = 3;

struct Stall {
  const char* change;
  double call_ms = 0;    // the longest StartSong or StopSong
  double volume_ms = 0;  // the longest volume step of the ramps beside it
  // A StartSong's, per round: from its call to its song's first sample, and
  // how far into the song the Pull that rendered it had got.
  std::vector<double> first_sample_ms = {}, song_ms = {};
};

Stall stalls[] = {{"StartSong 1 (title)"},
                  {"StopSong (title's end)"},
                  {"StartSong 2 (curve scroller)"},
                  {"StartSong 3 (picture, song 2 loaded)"},
                  {"StopSong (end scroller)"}};

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

template <typename Call>
void Time(double& longest, Call call) {
  const int64_t start = host::Now();
  call();
  longest = std::max(longest, Ms(host::Now() - start));
}

// Watches the engine from a thread of its own for the first frames of music
// after a StartSong. Frames counted from its return on are the new song's:
// a song still loaded before it (song 2 under song 3) is stopped by the Pull
// that takes the call's changes (one already rendering as the call returns
// may still count: at most a Pull's time in the device's period).
std::atomic<Stall*> awaited{nullptr};
std::atomic<int64_t> awaited_since{0};
std::atomic<uint64_t> played_at_return{0};
std::atomic<bool> watching{true};

void Watch() {
  while (watching) {
    Stall* stall = awaited.load();
    const uint64_t played = sound::TheEngine().FramesPlayed();
    if (stall && played != played_at_return) {
      stall->first_sample_ms.push_back(Ms(host::Now() - awaited_since.load()));
      stall->song_ms.push_back(static_cast<double>(played - played_at_return) * 1000.0 / pc::kAudioRate);
      awaited = nullptr;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void StartSong(Stall& stall, int16_t song) {
  awaited_since = host::Now();
  Time(stall.call_ms, [song] { music::StartSong(song); });
  played_at_return = sound::TheEngine().FramesPlayed();
  awaited = &stall;
}

void Ramp(Stall& stall, int from, int to, unsigned delay_ms) {
  const int step = from < to ? 1 : -1;
  for (int v = from;; v += step) {
    Time(stall.volume_ms, [&] { music::PlaybackVolume(static_cast<uint8_t>(v)); });
    pc::Delay(delay_ms);
    if (v == to) break;
  }
}

void SongChanges() {
  for (int round = 0; round < rounds; ++round) {
    StartSong(stalls[0], 1);
    Ramp(stalls[0], 0, 64, 8);
    pc::Delay(500);
    Ramp(stalls[1], 65, 0, 5);
    Time(stalls[1].call_ms, [] { music::StopSong(); });
    StartSong(stalls[2], 2);
    Ramp(stalls[2], 0, 65, 14);
    pc::Delay(500);
    Ramp(stalls[2], 65, 0, 14);
    StartSong(stalls[3], 3);
    Ramp(stalls[3], 0, 65, 10);
    pc::Delay(500);
    Ramp(stalls[4], 65, 0, 10);
    Time(stalls[4].call_ms, [] { music::StopSong(); });
  }
  for (const Stall& s : stalls) {
    std::printf("%-38s call %8.3f ms   volume step %7.3f ms", s.change, s.call_ms, s.volume_ms);
    std::printf("\n");
    for (std::size_t i = 0; i < s.first_sample_ms.size(); ++i)
      std::printf("    round %zu: first sample %7.3f ms after the call, the song then at %7.3f ms\n", i + 1,
                  s.first_sample_ms[i], s.song_ms[i]);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  sdlhost::StartClock();
  const char* card = argc > 1 ? argv[1] : "sb16";
  if (argc > 2) rounds = std::max(1, std::atoi(argv[2]));
  const char* cards[] = {"sb2", "gus", "sb16", "sbpro", "sb1"};
  show::SoundOff = 0;
  show::CardChoice = show::kCardSb16;
  for (int16_t i = 0; i < show::kCardCount; ++i)
    if (std::strcmp(card, cards[i]) == 0) show::CardChoice = i;
  std::printf("card %s, %d rounds, audio driver %s\n", cards[show::CardChoice], rounds,
              std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "(SDL's choice)");
  std::thread watcher(Watch);
  std::thread show([] { sdlhost::ShowEnded(pc::RunShow(&SongChanges)); });
  const int code = sdlhost::RunMainLoop();
  show.join();
  watching = false;
  watcher.join();
  return code;
}

// How long the show's thread is held at each song change on the real-time
// host: the show's song calls (StartSong, StopSong and the volume ramps
// around them, as the scenes make them) with the SDL audio device of the
// environment (SDL_AUDIODRIVER, ALSA's configuration). Prints, for each song
// change, the longest StartSong or StopSong call and the longest volume step
// of its ramps, over a few rounds of the show's four changes.
//
//   dramor-sdl-song-bench [CARD [ROUNDS]]   (CARD as on dramor's command line)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "music/song_control.h"
#include "platform/host.h"
#include "platform/sdl/clock.h"
#include "platform/sdl/main_loop.h"
#include "show/options.h"

namespace {

int rounds = 3;

struct Stall {
  const char* change;
  double call_ms = 0;    // the longest StartSong or StopSong
  double volume_ms = 0;  // the longest volume step of the ramps beside it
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

// A ramp as the scenes make it: one step, then a delay.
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
    Time(stalls[0].call_ms, [] { music::StartSong(1); });
    Ramp(stalls[0], 0, 64, 8);
    pc::Delay(500);
    Ramp(stalls[1], 65, 0, 5);
    Time(stalls[1].call_ms, [] { music::StopSong(); });
    Time(stalls[2].call_ms, [] { music::StartSong(2); });
    Ramp(stalls[2], 0, 65, 14);
    pc::Delay(500);
    Ramp(stalls[2], 65, 0, 14);
    Time(stalls[3].call_ms, [] { music::StartSong(3); });
    Ramp(stalls[3], 0, 65, 10);
    pc::Delay(500);
    Ramp(stalls[4], 65, 0, 10);
    Time(stalls[4].call_ms, [] { music::StopSong(); });
  }
  for (const Stall& s : stalls)
    std::printf("%-38s call %8.3f ms   volume step %7.3f ms\n", s.change, s.call_ms, s.volume_ms);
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
  std::thread show([] { sdlhost::ShowEnded(pc::RunShow(&SongChanges)); });
  const int code = sdlhost::RunMainLoop();
  show.join();
  return code;
}

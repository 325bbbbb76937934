// One curve scroller frame without its retrace wait, beside the memory
// traffic that a frame has to move anyway: the clear of the box page, the
// copies of 60000 and 64000 bytes and the strip shift, as plain memset and
// memcpy of the same sizes. `frame_vs_traffic` is the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "assets/scroll_text.h"
#include "hosts/virtual/virtual_host.h"
#include "scenes/curve_scroller.h"
#include "scenes/scenes.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "program/options.h"
#include "scenes/exit_screen.h"

namespace {

benchmark::State* running = nullptr;

// The memory a frame moves, with buffers of its own so that nothing is elided.
struct Traffic {
  std::vector<uint8_t> effect = std::vector<uint8_t>(64000), compose = std::vector<uint8_t>(64000),
                       vga = std::vector<uint8_t>(64000);
  void Once() {
    std::memset(effect.data(), 0, 64000);
    std::memmove(compose.data() + 60400, compose.data() + 60401, 3201);
    std::memcpy(compose.data(), effect.data(), 60000);
    std::memcpy(vga.data(), compose.data(), 64000);
    benchmark::DoNotOptimize(vga.data());
    benchmark::ClobberMemory();
  }
};

double TrafficSeconds(int n) {
  Traffic t;
  t.Once();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) t.Once();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

void FramesOnTheVirtualPc() {
  benchmark::State& state = *running;
  screen::AllocatePages();
  scenes::StartGraphics();
  for (int i = 0; i < 56 * 64; i += 7) screen::FontPage[i] = 201;
  const char text[] = "A SCROLL TEXT FOR THE BENCH ";
  std::memcpy(assets::ScrollText, text, sizeof text - 1);
  assets::ScrollTextLength = sizeof text - 1;
  show::SoundOff = 1;
  scenes::BuildCurveTable();
  screen::CaptureTargetPalette();
  screen::ZeroPalette();
  scenes::BeginCurveScroller();
  const double traffic = TrafficSeconds(2000);
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    scenes::ComposeCurveFrame();
    screen::CopyPage(screen::ComposePage, screen::VgaPage);
    ++frames;
  }
  const double frame =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  state.counters["traffic_us"] = traffic * 1e6;
  state.counters["frame_vs_traffic"] = frame / traffic;
}

void BM_CurveScrollerFrame(benchmark::State& state) {
  running = &state;
  vhost::Options options;
  options.keep_trace = false;
  vhost::Run(options, &FramesOnTheVirtualPc);
}
BENCHMARK(BM_CurveScrollerFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameMemoryTraffic(benchmark::State& state) {
  Traffic t;
  for (auto _ : state) t.Once();
}
BENCHMARK(BM_FrameMemoryTraffic)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The window's and the video's sharp scaling alone: a whole picture drawn at
// the window's sizes and at fullscreen's 1440-wide picture, beside a copy of
// the same bytes (the memory limit it works against), and a frame of the
// curve scroller's kind of change: only its changed spans drawn; also as a
// window draws it (the curve scroller's and the end scroller's frames), a
// frame after a sleep of a display refresh into shared memory, where little
// of what it touches is still cached.
#include "hosts/picture/sharp_scaler.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace {

struct Size {
  int w, h, sx, sy;
};
// The window's common sizes, fullscreen's picture at 1920 x 1080, and a
// window that is no whole multiple of 320 wide, which the tap table serves.
constexpr Size kSizes[] = {{960, 720, 3, 3}, {1280, 960, 4, 4}, {1440, 1080, 4, 5}, {1000, 750, 3, 3}};
constexpr int kLastSize = static_cast<int>(std::size(kSizes)) - 1;

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> p(pc::kScreenBytes);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  return p;
}

// What the curve scroller changes in a retrace: 94 rows, each a span of 46
// columns that follows the curve, 6.7% of the picture.
picture::RowSpans CurveSpans() {
  picture::RowSpans spans;
  for (int y = 53; y < 53 + 94; ++y) {
    const int first = 137 + static_cast<int>(std::lround(110 * std::sin(y * 0.07)));
    spans.Add(y, first, first + 46);
  }
  return spans;
}

void Draw(benchmark::State& state, picture::SharpScaler::Kernels kernels, const picture::RowSpans& spans) {
  const Size s = kSizes[state.range(0)];
  picture::SharpScaler scaler(kernels);
  scaler.Configure(s.w, s.h, s.sx, s.sy);
  const std::vector<uint32_t> source = Picture();
  std::vector<uint32_t> out(static_cast<std::size_t>(s.w) * s.h);
  picture::SharpScaler::Drawn drawn;
  for (auto _ : state) {
    drawn = scaler.Draw(source.data(), spans, out.data(), s.w);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  int64_t area = 0;
  for (int i = 0; i < drawn.count; ++i) area += int64_t{drawn.rects[i].w} * drawn.rects[i].h;
  state.counters["rects"] = drawn.count;
  state.counters["area%"] = 100.0 * static_cast<double>(area) / (s.w * s.h);
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * area * 4);
}

void Whole(benchmark::State& state, picture::SharpScaler::Kernels kernels) {
  Draw(state, kernels, picture::RowSpans::Whole());
}

void Curve(benchmark::State& state, picture::SharpScaler::Kernels kernels) {
  Draw(state, kernels, CurveSpans());
}

// A frame as the window's presenting thread draws it: into a shared mapping
// (as the X server's segment is), streamed past the cache, after sleeping
// the 16.7 ms of a 60 Hz refresh. Only the draw is timed.
void AfterSleep(benchmark::State& state, const picture::RowSpans& spans) {
  const Size s = kSizes[state.range(0)];
  picture::SharpScaler scaler(picture::SharpScaler::Kernels::kFastest,
                              picture::SharpScaler::Destination::kStreamed);
  scaler.Configure(s.w, s.h, s.sx, s.sy);
  const std::vector<uint32_t> source = Picture();
  const std::size_t bytes = static_cast<std::size_t>(s.w) * s.h * 4;
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    state.SkipWithError("no shared mapping");
    return;
  }
  auto* out = static_cast<uint32_t*>(mapped);
  std::memset(out, 0, bytes);
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
    const auto start = std::chrono::steady_clock::now();
    scaler.Draw(source.data(), spans, out, s.w);
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  munmap(mapped, bytes);
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h));
}

void CurveAfterSleep(benchmark::State& state) { AfterSleep(state, CurveSpans()); }

// The end scroller's frame: every row moves.
void WholeAfterSleep(benchmark::State& state) { AfterSleep(state, picture::RowSpans::Whole()); }

void Copy(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  std::vector<uint32_t> from(static_cast<std::size_t>(s.w) * s.h, 0xFF102030u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.w * s.h * 4);
}

BENCHMARK_CAPTURE(Whole, fastest, picture::SharpScaler::Kernels::kFastest)->DenseRange(0, kLastSize);
BENCHMARK_CAPTURE(Whole, portable, picture::SharpScaler::Kernels::kPortable)->DenseRange(0, kLastSize);
BENCHMARK_CAPTURE(Curve, fastest, picture::SharpScaler::Kernels::kFastest)->DenseRange(0, kLastSize);
BENCHMARK_CAPTURE(Curve, portable, picture::SharpScaler::Kernels::kPortable)->DenseRange(0, kLastSize);
BENCHMARK(CurveAfterSleep)
    ->DenseRange(0, kLastSize)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeAfterSleep)
    ->DenseRange(0, kLastSize)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Copy)->DenseRange(0, kLastSize);

}  // namespace

BENCHMARK_MAIN();

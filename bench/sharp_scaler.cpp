// The window's and the video's sharp scaling alone: a whole picture drawn at
// the window's sizes and at fullscreen's 1440-wide picture, beside a copy of
// the same bytes (the memory limit it works against).
#include "platform/picture/sharp_scaler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct Size {
  int w, h, sx, sy;
};
constexpr Size kSizes[] = {{960, 720, 3, 3}, {1280, 960, 4, 4}, {1440, 1080, 4, 5}};

std::vector<uint32_t> Picture() {
  std::vector<uint32_t> p(pc::kScreenBytes);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  return p;
}

void Scale(benchmark::State& state, picture::SharpScaler::Kernels kernels) {
  const Size s = kSizes[state.range(0)];
  picture::SharpScaler scaler(kernels);
  scaler.Configure(s.w, s.h, s.sx, s.sy);
  const std::vector<uint32_t> source = Picture();
  std::vector<uint32_t> out(static_cast<std::size_t>(s.w) * s.h);
  bool all[pc::kScreenHeight];
  std::fill(std::begin(all), std::end(all), true);
  for (auto _ : state) {
    scaler.Draw(source.data(), all, out.data(), s.w);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.w * s.h * 4);
}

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

BENCHMARK_CAPTURE(Scale, fastest, picture::SharpScaler::Kernels::kFastest)->DenseRange(0, 2);
BENCHMARK_CAPTURE(Scale, portable, picture::SharpScaler::Kernels::kPortable)->DenseRange(0, 2);
BENCHMARK(Copy)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();

// Rendering cost of the sound engine: one second of music at 48000 Hz per
// card, for a 16-channel module (LB2_7.GDM when the real-world files are
// there, else a generated one).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "pc/sound/driver_file.h"
#include "pc/sound/engine.h"
#include "render.h"
#include "test_modules.h"

namespace {

// The module is built once, on the first call, and the later cards reuse it, so each card plays
// the same song.
const std::vector<uint8_t>& SixteenChannels() {
  static const std::vector<uint8_t> module = [] {
    const std::string path = soundtest::RealWorld("LB2_7.GDM");
    return path.empty() ? soundtest::BusyModule(16) : soundtest::ReadFile(path);
  }();
  return module;
}

// The peak is the whole process's and never falls, so a card's figure includes what earlier cards
// in the same run reached.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void RenderOneSecond(benchmark::State& state, const char* driver) {
  const auto bytes = soundtest::ReadFile(std::string(DRAMOR_SOURCE_DIR) + "/data/" + driver);
  const sound::DriverFileResult parsed = sound::ParseDriverFile(bytes);
  if (!parsed.profile) {
    state.SkipWithError(parsed.error.c_str());
    return;
  }
  sound::Engine engine;
  engine.SetDriver(*parsed.profile);
  // LoadModule returns an error text, empty on success; output is begun only once the module is
  // loaded.
  if (!engine.LoadModule(SixteenChannels()).empty() || !engine.BeginOutput(16)) {
    state.SkipWithError("module did not load");
    return;
  }
  engine.BeginPlayback();
  // Two floats a frame, left and right, for 1024 frames.
  std::vector<float> out(1024 * 2);
  for (auto _ : state) {
    // Whole blocks only: at 48000 Hz that is 47 pulls, 48128 frames, slightly over a second. The
    // engine is not restarted between iterations, so each one renders the next stretch of the
    // song.
    for (int done = 0; done < pc::kAudioRate; done += 1024) engine.Pull(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["card_rate_hz"] = engine.OutputRate();
  // An iteration is about one second of music, so iterations per second is the speed against real
  // time: 20 ms each gives 50.
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

BENCHMARK_CAPTURE(RenderOneSecond, sb1x, "sb1x.mse")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderOneSecond, sb2x, "SB2x.MSE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderOneSecond, sbpro, "sbpro.mse")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderOneSecond, sb16, "sb16.mse")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderOneSecond, gus, "gus.mse")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

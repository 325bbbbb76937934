// The playback volume: a linear gain of volume / 64, heard from the next
// samples pulled.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render.h"
#include "spectrum.h"
#include "test_modules.h"

namespace soundtest {
namespace {

// Output frames until a volume change is fully heard: the converter's filter
// still holds input frames mixed at the old volume.
constexpr std::size_t kSettle = 2 * sound::Resampler::kHalfTaps * pc::kAudioRate / 22050 + 2;

double LevelAt(const char* driver, uint8_t volume) {
  sound::Engine engine;
  Start(engine, DriverProfile(driver), ToneModule(64, 30000), 4, volume);
  const std::vector<float> out = PullFrames(engine, 24000);
  return Rms(out.data(), out.size());
}

TEST(Volume, RisesWithTheVolumeAndCountsAbove64As64) {
  // An 8-bit card rounds a tone below half a step of its DAC to silence and
  // quiet ones to a few steps: its quietest volumes are left out and its
  // levels are looser.
  const struct {
    const char* driver;
    std::vector<uint8_t> volumes;
    double tolerance;
  } cases[] = {{"sb16.mse", {1, 2, 8, 16, 32, 48, 63, 64}, 0.002},
               {"sb1x.mse", {8, 16, 32, 48, 63, 64}, 0.02}};
  for (const auto& [driver, volumes, tolerance] : cases) {
    const double full = LevelAt(driver, 64);
    ASSERT_GT(full, 0.05);
    EXPECT_EQ(LevelAt(driver, 0), 0.0) << driver;
    double last = 0;
    for (const uint8_t v : volumes) {
      const double level = LevelAt(driver, v);
      EXPECT_GT(level, last) << driver << " volume " << int(v);
      EXPECT_NEAR(level / full, v / 64.0, tolerance) << driver << " volume " << int(v);
      last = level;
    }
    sound::Engine a, b;
    Start(a, DriverProfile(driver), NoiseModule(), 4, 64);
    Start(b, DriverProfile(driver), NoiseModule(), 4, 65);
    EXPECT_EQ(PullFrames(a, 4800), PullFrames(b, 4800)) << driver;
  }
}

TEST(Volume, ZeroSilencesTheNextSamplesPulled) {
  for (const char* driver : {"sb16.mse", "sb1x.mse", "gus.mse"}) {
    sound::Engine engine;
    Start(engine, DriverProfile(driver), NoiseModule(), 4);
    PullFrames(engine, 4800);
    engine.SetVolume(0);
    const std::vector<float> fading = PullFrames(engine, kSettle);
    EXPECT_GT(Rms(fading.data(), 8), 0.0) << driver;
    const std::vector<float> after = PullFrames(engine, 4800);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float x) { return x == 0.0f; })) << driver;
    engine.SetVolume(64);
    const std::vector<float> back = PullFrames(engine, 4800);
    EXPECT_GT(Rms(back.data(), back.size()), 0.05) << driver;
  }
}

TEST(Playback, IsSilentBeforeItBeginsAndAfterItEnds) {
  sound::Engine engine;
  engine.SetDriver(DriverProfile("sb16.mse"));
  ASSERT_EQ(engine.LoadModule(NoiseModule()), "");
  ASSERT_TRUE(engine.BeginOutput(4));
  std::vector<float> out = PullFrames(engine, 4800);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
  engine.BeginPlayback();
  out = PullFrames(engine, 4800);
  EXPECT_GT(Rms(out.data(), out.size()), 0.05);
  engine.EndPlayback();
  out = PullFrames(engine, 4800);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TEST(Playback, KeepsTheCardItsOutputBeganWithWhenTheDriverChanges) {
  // A mono 8-bit card's output goes on as it began, whatever driver is set
  // or freed meanwhile; the next BeginOutput takes the new one.
  sound::Engine steady, changed;
  Start(steady, DriverProfile("sb1x.mse"), NoiseModule(), 4);
  Start(changed, DriverProfile("sb1x.mse"), NoiseModule(), 4);
  EXPECT_EQ(PullFrames(steady, 4800), PullFrames(changed, 4800));
  changed.SetDriver(DriverProfile("sb16.mse"));
  EXPECT_EQ(PullFrames(steady, 4800), PullFrames(changed, 4800));
  changed.FreeDriver();
  EXPECT_EQ(PullFrames(steady, 4800), PullFrames(changed, 4800));
  EXPECT_EQ(changed.OutputRate(), 22050);
  changed.SetDriver(DriverProfile("sb16.mse"));
  ASSERT_TRUE(changed.BeginOutput(4));
  EXPECT_EQ(changed.OutputRate(), 44100);
}

// A device that pulls as fast as it can (a null sink) keeps the rendering
// side busy all the time; the show's calls must not wait for it. One long
// Pull stands for that device: every call of a song's life, volume steps
// among them, returns while it still renders.
TEST(Playback, CallsDoNotWaitForAPullInProgress) {
  sound::Engine engine;
  Start(engine, DriverProfile("gus.mse"), NoiseModule(), 32);
  std::atomic<bool> pulling{false}, pulled{false};
  std::thread device([&] {
    // Minutes of music: far longer than the calls below can take.
    std::vector<float> out(static_cast<std::size_t>(pc::kAudioRate) * 120 * 2);
    pulling = true;
    engine.Pull(out.data(), out.size() / 2);
    pulled = true;
  });
  while (!pulling) std::this_thread::yield();
  // Well inside the Pull (its first block takes a fraction of this).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int v = 0; v <= 65; ++v) engine.SetVolume(static_cast<uint8_t>(v));
  engine.EndPlayback();
  engine.EndOutput();
  engine.FreeModule();
  engine.FreeDriver();
  engine.SetDriver(DriverProfile("sb16.mse"));
  EXPECT_EQ(engine.LoadModule(NoiseModule()), "");
  EXPECT_TRUE(engine.BeginOutput(4));
  engine.BeginPlayback();
  EXPECT_FALSE(pulled) << "a call waited for the Pull to end";
  device.join();
  // The changes made meanwhile apply from the next Pull on.
  const std::vector<float> out = PullFrames(engine, 4800);
  EXPECT_GT(Rms(out.data(), out.size()), 0.05);
  EXPECT_EQ(engine.OutputRate(), 44100);
}

// A module loading beside the show, from a read that stands still until the
// test lets it go: every call returns meanwhile, a device's Pull renders
// silence, and once the load is done the song sounds exactly as one loaded
// at once, from where that one would be by then: it keeps its place in the
// show.
TEST(Playback, AModuleLoadingBesideTheShowHoldsNoCall) {
  const std::vector<uint8_t> module = NoiseModule();
  std::mutex gate;
  std::unique_lock closed(gate);
  std::atomic<bool> reading{false};
  sound::ModuleSource source;
  source.head.assign(module.begin(), module.begin() + std::min(module.size(), sound::Engine::HeadBytes()));
  source.size = static_cast<int64_t>(module.size());
  source.read = [&](std::vector<uint8_t>& bytes, const std::atomic<bool>&) {
    reading = true;
    std::lock_guard open(gate);
    bytes = module;
    return std::string();
  };
  std::string refused;
  source.refused = [&](const std::string& why) { refused = why; };

  sound::Engine engine;
  engine.SetDriver(DriverProfile("sb16.mse"));
  ASSERT_EQ(engine.LoadModuleBeside(std::move(source)), "");
  EXPECT_TRUE(engine.HasModule());
  ASSERT_TRUE(engine.BeginOutput(4));
  engine.BeginPlayback();
  engine.SetVolume(64);
  EXPECT_TRUE(engine.Playing());
  while (!reading) std::this_thread::yield();
  std::vector<float> out(4800 * 2, 1.0f);
  engine.Pull(out.data(), 4800, sound::Loading::kSilent);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
  closed.unlock();

  sound::Engine at_once;
  Start(at_once, DriverProfile("sb16.mse"), module, 4);
  std::vector<float> expected = PullFrames(at_once, 4800 + 24000);
  expected.erase(expected.begin(), expected.begin() + 4800 * 2);
  // Once the load is done (a Pull of nothing that waits for it).
  engine.Pull(out.data(), 0);
  EXPECT_EQ(PullFrames(engine, 24000), expected);
  EXPECT_EQ(refused, "");
}

// What the head alone shows not to be a module is refused at once, in
// libopenmpt's words, and nothing is read or loaded.
TEST(Playback, AHeadThatIsNoModuleIsRefusedAtOnce) {
  const std::vector<std::vector<uint8_t>> heads = {
      {}, {'G', 'D', 'M', 0xfe, 'x'}, std::vector<uint8_t>(2048, 0)};
  for (const std::vector<uint8_t>& head : heads) {
    sound::Engine engine;
    engine.SetDriver(DriverProfile("sb16.mse"));
    std::string at_once;
    if (!head.empty()) {
      sound::Engine loaded;
      at_once = loaded.LoadModule(head);
    }
    sound::ModuleSource source;
    source.head = head;
    source.size = static_cast<int64_t>(head.size());
    bool read = false;
    source.read = [&](std::vector<uint8_t>&, const std::atomic<bool>&) {
      read = true;
      return std::string();
    };
    source.refused = [](const std::string&) {};
    const std::string why = engine.LoadModuleBeside(std::move(source));
    EXPECT_NE(why, "") << head.size();
    if (!head.empty()) {
      EXPECT_EQ(why, at_once) << head.size();
    }
    EXPECT_FALSE(engine.HasModule());
    EXPECT_FALSE(engine.BeginOutput(4));
    engine.Reset();
    EXPECT_FALSE(read);
  }
}

}  // namespace
}  // namespace soundtest

// Song control: the engine calls that StartSong and StopSong make, with
// their arguments, and how the show goes on when the music cannot start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <libopenmpt/libopenmpt.h>

#include "fake_host.h"
#include "music/gdm_format.h"
#include "music/song_control.h"
#include "pc/sound/engine.h"
#include "render.h"
#include "scratch_folder.h"
#include "program/options.h"

namespace soundtest {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Into the test's folder, the current directory.
void Write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

const Calls kRelease = {"PlaybackEnd", "OutputEnd", "ModuleFree", "DriverFree"};

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Runs each test in a folder of its own holding the show's songs and
// driver files, so that the data lookup finds exactly these.
class SongControl : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("song_control");
    const fs::path data = fs::path(DRAMOR_SOURCE_DIR) / "data";
    for (const char* name :
         {"intro.GDM", "resten.GDM", "blaha.GDM", "SB2x.MSE", "gus.mse", "sb16.mse", "sbpro.mse", "sb1x.mse"})
      fs::copy_file(data / name, Folder() / name);
    show::SoundOff = 0;
    show::CardChoice = show::kCardSb16;
    fakehost::Host() = {};
  }
  void TearDown() override {
    music::StopSong();
    sound::Shutdown();
    folder_.reset();
  }
  Calls TakeTrace() { return std::exchange(fakehost::Host().trace, {}); }
  fs::path Folder() const { return folder_->path(); }

  std::optional<testing_support::ScratchFolder> folder_;
};

// The show's songs change as they are composed: their channel counts come
// from another reader of the module, libopenmpt.
int ChannelsOf(const char* song) {
  const std::vector<uint8_t> bytes = ReadFile(std::string(DRAMOR_SOURCE_DIR) + "/data/" + song);
  openmpt_module* module =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
  const int channels = module ? openmpt_module_get_num_channels(module) : -1;
  openmpt_module_destroy(module);
  return channels;
}

Calls Begun(const char* file) {
  return {"DriverLoad sb16.mse", "ExpandedMemoryPresent", "ModuleLoad",
          "OutputBegin " + std::to_string(ChannelsOf(file)), "PlaybackBegin"};
}

const Calls kStartIntro = Join({{"StartSong 1"}, Begun("intro.GDM")});

TEST_F(SongControl, StartsAndStopsASongThroughTheTenOperations) {
  music::StartSong(1);
  music::PlaybackVolume(0);
  music::PlaybackVolume(65);
  music::StopSong();
  EXPECT_EQ(TakeTrace(),
            Join({kStartIntro, {"PlaybackVolume 0", "PlaybackVolume 65", "StopSong"}, kRelease}));
  EXPECT_EQ(music::ChannelCount, ChannelsOf("intro.GDM"));
  EXPECT_EQ(music::UseExpandedMemory, 0);
  EXPECT_FALSE(music::SongFile.has_value());
  // The device stays open, silent, until the program ends: opening and
  // closing it at each song would stall the show's thread.
  EXPECT_EQ(fakehost::Host().audio_opens, 1);
  EXPECT_EQ(fakehost::Host().audio_closes, 0);
  sound::Shutdown();
  EXPECT_EQ(fakehost::Host().audio_closes, 1);
}

TEST_F(SongControl, NamesTheDriverFileOfEachCard) {
  const char* files[] = {"SB2x.MSE", "gus.mse", "sb16.mse", "sbpro.mse", "sb1x.mse"};
  for (int16_t card = 0; card < show::kCardCount; ++card) {
    show::CardChoice = card;
    music::StartSong(3);
    EXPECT_EQ(music::DriverFileName, files[card]);
    const Calls trace = TakeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), std::string("DriverLoad ") + files[card]), trace.end());
    EXPECT_EQ(trace.back(), "PlaybackBegin");
  }
}

TEST_F(SongControl, ReleasesALoadedSongBeforeTheNextStarts) {
  music::StartSong(2);
  music::PlaybackVolume(0);
  TakeTrace();
  music::StartSong(3);
  EXPECT_EQ(TakeTrace(), Join({{"StartSong 3"}, kRelease, Begun("blaha.GDM")}));
  EXPECT_EQ(fakehost::Host().audio_opens, 1);
  EXPECT_EQ(fakehost::Host().audio_closes, 0);
}

// The show's thread pulls, as the recorder does: the song, loading beside
// the show, is waited for.
TEST_F(SongControl, PlaysWhileLiveAndIsSilentAfterStopSong) {
  std::vector<float> out(4800 * 2);
  music::StartSong(1);
  for (int i = 0; i < 20; ++i) sound::Pull(out.data(), 4800, sound::Loading::kAwait);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; }));
  music::StopSong();
  sound::Pull(out.data(), 4800);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TEST_F(SongControl, ShutdownClosesTheAudioOfALiveSong) {
  music::StartSong(1);
  sound::Shutdown();
  EXPECT_EQ(fakehost::Host().audio_closes, 1);
  std::vector<float> out(256);
  sound::Pull(out.data(), 128);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

// The host's audio thread pulls while the show's thread starts, steers and
// stops songs.
TEST_F(SongControl, PullsSafelyBesideTheShowsThread) {
  std::atomic<bool> stop{false};
  std::atomic<bool> heard{false};
  std::thread audio([&] {
    std::vector<float> out(512 * 2);
    while (!stop) {
      sound::Pull(out.data(), 512);
      if (std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; })) heard = true;
    }
  });
  for (int round = 0; round < 20; ++round) {
    show::CardChoice = static_cast<int16_t>(round % show::kCardCount);
    music::StartSong(static_cast<int16_t>(1 + round % 3));
    for (int v = 0; v <= 65; v += 5) music::PlaybackVolume(static_cast<uint8_t>(v));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (round % 2) music::StopSong();
  }
  // The songs above may all have gone before their loads were done (on a
  // slow machine, under a sanitizer); this one is given the time.
  music::StartSong(1);
  music::PlaybackVolume(64);
  for (int i = 0; i < 2000 && !heard; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  music::StopSong();
  stop = true;
  audio.join();
  EXPECT_TRUE(heard);
  EXPECT_EQ(fakehost::Host().audio_opens, 1);
  EXPECT_EQ(fakehost::Host().audio_closes, 0);
}

// Bytes that the show's own thread has read so far.
uint64_t BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/thread-self/io";
  return 0;
}

// However large (or slow to read) a song file, the show's thread reads its
// head only: the rest is read and parsed beside it.
TEST_F(SongControl, ReadsALargeSongBesideTheShow) {
  constexpr std::size_t kSongBytes = 32u << 20;
  {
    std::ifstream song(Folder() / "intro.GDM", std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(song), {});
    // What follows a module's last sample is not read by a player.
    bytes.resize(kSongBytes, '\x55');
    std::ofstream(Folder() / "intro.GDM", std::ios::binary).write(bytes.data(), bytes.size());
  }
  const uint64_t before = BytesReadByThisThread();
  music::StartSong(1);
  const uint64_t read = BytesReadByThisThread() - before;
  EXPECT_LT(read, 64u << 10);
  EXPECT_EQ(TakeTrace(), kStartIntro);
  std::vector<float> out(4800 * 2);
  sound::Pull(out.data(), 4800, sound::Loading::kAwait);
  sound::Pull(out.data(), 4800, sound::Loading::kAwait);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; }));
}

// A module whose head promises more than the rest holds: the show has
// started it, and hears of it as soon as the loader has found out, in the
// same words as a module refused at once.
TEST_F(SongControl, SaysSoWhenTheRestOfAModuleDoesNotLoad) {
  const std::string path = RealWorld("load_gdm_truncated.gdm");
  if (path.empty()) GTEST_SKIP() << "no real-world modules";
  fs::copy_file(path, Folder() / "intro.GDM", fs::copy_options::overwrite_existing);
  testing::internal::CaptureStderr();
  music::StartSong(1);
  std::vector<float> out(4800 * 2);
  sound::Pull(out.data(), 4800, sound::Loading::kAwait);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "dramor: no music: cannot load module \"intro.GDM\": error loading file\n");
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
  EXPECT_EQ(TakeTrace().back(), "PlaybackBegin");
}

// A show that ended by Esc leaves its song to the engine's shutdown; the
// next show in the same process starts clean.
TEST_F(SongControl, StartsCleanAfterAnEarlierShowWasShutDown) {
  music::StartSong(1);
  sound::Shutdown();
  music::ResetSongControl();
  TakeTrace();
  music::StartSong(1);
  EXPECT_EQ(TakeTrace(), kStartIntro);
}

TEST_F(SongControl, DoesNothingWhileTheSoundIsOff) {
  show::SoundOff = 1;
  fs::remove(Folder() / "intro.GDM");
  fs::remove(Folder() / "sb16.mse");
  music::StartSong(1);
  music::PlaybackVolume(10);
  music::StopSong();
  EXPECT_EQ(TakeTrace(), Calls{});
}

TEST_F(SongControl, AMissingSongFileIsTheRunTimeError) {
  fs::remove(Folder() / "resten.GDM");
  testing::internal::CaptureStderr();
  EXPECT_ANY_THROW(music::StartSong(2));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Runtime error 2 at ", 0), 0u);
  EXPECT_EQ(TakeTrace(), Calls{"StartSong 2"});
}

struct FailureCase {
  const char* name;
  void (*Break)();
  Calls calls;          // after "StartSong 1"; "OutputBegin" stands for "OutputBegin N"
  std::string message;  // the one line on standard error
};

class SongFailure : public SongControl, public ::testing::WithParamInterface<FailureCase> {};

// The show goes on without music: nothing more of the engine is called,
// volume steps and StopSong included, until the next StartSong.
TEST_P(SongFailure, LeavesTheShowWithoutMusicUntilTheNextSong) {
  const FailureCase& c = GetParam();
  c.Break();
  testing::internal::CaptureStderr();
  music::StartSong(1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message + "\n");
  Calls expected = Join({{"StartSong 1"}, c.calls});
  for (std::string& call : expected)
    if (call == "OutputBegin") call.append(" ").append(std::to_string(ChannelsOf("intro.GDM")));
  EXPECT_EQ(TakeTrace(), expected);
  EXPECT_FALSE(music::SongFile.has_value());
  music::PlaybackVolume(20);
  music::StopSong();
  EXPECT_EQ(TakeTrace(), Calls{"StopSong"});
  EXPECT_EQ(fakehost::Host().audio_opens, fakehost::Host().audio_closes);

  fakehost::Host().audio_device = true;
  show::CardChoice = show::kCardSb1;
  music::StartSong(2);
  EXPECT_EQ(TakeTrace().back(), "PlaybackBegin");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongFailure,
    ::testing::Values(
        FailureCase{"MissingDriver",
                    [] {
                      show::CardChoice = show::kCardGus;
                      fs::remove("gus.mse");
                    },
                    {"DriverLoad gus.mse"},
                    "dramor: no music: cannot read driver file \"gus.mse\""},
        FailureCase{"BadDriver",
                    [] { Write("sb16.mse", "MSE\x1a driver\n"); },
                    {"DriverLoad sb16.mse"},
                    "dramor: no music: driver file \"sb16.mse\" line 1: not a dramor sound driver file"},
        FailureCase{"BadModule",
                    [] { Write("intro.GDM", "GDM\xfe but no more"); },
                    {"DriverLoad sb16.mse", "ExpandedMemoryPresent", "ModuleLoad", "DriverFree"},
                    "dramor: no music: cannot load module \"intro.GDM\": error loading file"},
        FailureCase{"NoAudioDevice",
                    [] { fakehost::Host().audio_device = false; },
                    {"DriverLoad sb16.mse", "ExpandedMemoryPresent", "ModuleLoad", "OutputBegin",
                     "ModuleFree", "DriverFree"},
                    "dramor: no music: no audio device"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The header bytes as the engine hands them back, read through the header structure.
uint16_t CountChannels(const uint8_t (&header)[pc::kModuleHeaderBytes]) {
  return music::CountChannels(std::bit_cast<music::GdmHeader>(header));
}

TEST(ChannelCount, CountsTheChannelMapBytesOtherThan255) {
  uint8_t header[pc::kModuleHeaderBytes];
  std::fill(std::begin(header), std::end(header), uint8_t{255});
  EXPECT_EQ(CountChannels(header), 0);
  std::fill(header + 81, header + 113, uint8_t{0});
  EXPECT_EQ(CountChannels(header), 32);
  // The bytes on either side of the map are not part of it.
  std::fill(std::begin(header), std::end(header), uint8_t{255});
  header[80] = header[113] = 0;
  header[81] = 16;
  header[112] = 254;
  EXPECT_EQ(CountChannels(header), 2);
}

struct RealCase {
  const char* file;
  int channels;
};

class RealChannelCount : public SongControl, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealChannelCount, ComesFromTheModulesHeader) {
  const std::string path = RealWorld(GetParam().file);
  if (path.empty()) GTEST_SKIP() << "no real-world modules";
  fs::copy_file(path, Folder() / "intro.GDM", fs::copy_options::overwrite_existing);
  music::StartSong(1);
  EXPECT_EQ(music::ChannelCount, GetParam().channels);
  const Calls trace = TakeTrace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "OutputBegin " + std::to_string(GetParam().channels)),
            trace.end());
  EXPECT_EQ(trace.back(), "PlaybackBegin");
}

INSTANTIATE_TEST_SUITE_P(Songs, RealChannelCount,
                         ::testing::Values(RealCase{"3d_foot.gdm", 4}, RealCase{"LB2_7.GDM", 16},
                                           RealCase{"jupiter.gdm", 6}, RealCase{"small.gdm", 1}));

}  // namespace
}  // namespace soundtest

// The scenes reach song control through its header only: this program links
// the fake of fake_music.cpp in place of dramor_music, and the show's table of
// driver files beside it. Both linking here is the test.
#include <gtest/gtest.h>

#include <string>

#include "music/driver_files.h"
#include "music/song_control.h"
#include "pc/pc.h"
#include "scene_harness.h"

namespace {

TEST(MusicSeam, ASceneCallsTheDriverTableAndTheFakeSongControl) {
  scenetest::RunScene([] {
    for (int16_t card = -1; card <= 5; ++card) pc::Trace(std::string("Driver ") + music::DriverFileFor(card));
    music::StartSong(3);
    music::PlaybackVolume(64);
    music::StopSong();
  });
  std::vector<std::string> drivers;
  for (const scenetest::Event& e : scenetest::Events("Driver")) drivers.push_back(e.args);
  EXPECT_EQ(drivers,
            (std::vector<std::string>{"", "SB2x.MSE", "gus.mse", "sb16.mse", "sbpro.mse", "sb1x.mse", ""}));
  // The fake only writes each call to the trace; nothing of the engine runs.
  EXPECT_EQ(scenetest::IntArgs("StartSong"), std::vector<int>{3});
  EXPECT_EQ(scenetest::IntArgs("PlaybackVolume"), std::vector<int>{64});
  EXPECT_EQ(scenetest::Events("StopSong").size(), 1u);
  EXPECT_TRUE(scenetest::Events("DriverLoad").empty());
}

}  // namespace

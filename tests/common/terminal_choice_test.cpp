// Where the show plays: in the window, or in the terminal for want of a
// display or when asked.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hosts/common/terminal_choice.h"

namespace {

struct PlaceCase {
  const char* name;
  std::map<std::string, std::string> env;
  bool output_is_terminal;
  hostcommon::Place want;
  // Defaulted, so only a row that expects a complaint has to spell it out.
  bool complains = false;
};

// Global because the lookup is passed as a plain function pointer, which cannot carry a map of its
// own.
std::map<std::string, std::string> the_env;
// As with getenv, an unset name gives null but one set to nothing gives an empty string; the
// empty_display row needs that difference. The pointer aims into the map, so it lasts only until
// the_env is next assigned.
char* FromTheEnv(const char* name) {
  const auto it = the_env.find(name);
  return it == the_env.end() ? nullptr : it->second.data();
}

class PlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTest, TheTerminalWhereThereIsNoDisplayOrWhenAsked) {
  the_env = GetParam().env;
  std::vector<std::string> complaints;
  EXPECT_EQ(hostcommon::ChoosePlace(&FromTheEnv, GetParam().output_is_terminal, complaints), GetParam().want);
  // Only the number of complaints is checked, not their wording.
  EXPECT_EQ(complaints.size(), GetParam().complains ? 1u : 0u);
}

using hostcommon::Place;
// In the typo row "yes" counts as neither asked nor refused: the missing display still leads to
// kTerminalNoDisplay, with one complaint. Each row's name becomes part of its test's name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Environments, PlaceTest,
    testing::Values(
        PlaceCase{"x_display", {{"DISPLAY", ":0"}, {"TERM", "xterm"}}, true, Place::kWindow},
        PlaceCase{"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"TERM", "xterm"}}, true, Place::kWindow},
        PlaceCase{"ssh", {{"TERM", "xterm-256color"}}, true, Place::kTerminalNoDisplay},
        PlaceCase{"empty_display", {{"DISPLAY", ""}, {"TERM", "linux"}}, true, Place::kTerminalNoDisplay},
        PlaceCase{"output_not_a_terminal", {{"TERM", "xterm"}}, false, Place::kWindow},
        PlaceCase{"dumb_terminal", {{"TERM", "dumb"}}, true, Place::kWindow},
        PlaceCase{
            "sdl_driver_named", {{"SDL_VIDEODRIVER", "kmsdrm"}, {"TERM", "linux"}}, true, Place::kWindow},
        PlaceCase{"asked", {{"DISPLAY", ":0"}, {"DRAMOR_TERMINAL", "1"}}, false, Place::kTerminal},
        PlaceCase{"refused", {{"DRAMOR_TERMINAL", "0"}, {"TERM", "xterm"}}, true, Place::kWindow},
        PlaceCase{
            "typo", {{"DRAMOR_TERMINAL", "yes"}, {"TERM", "xterm"}}, true, Place::kTerminalNoDisplay, true}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

}  // namespace

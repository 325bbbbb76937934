// The include check over the tree, and over a small tree that breaks the
// table twice, to show that it would catch what it is there for.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

using testing_support::RunProgram;

const std::string kTable = std::string(DRAMOR_SOURCE_DIR) + "/tools/layers/layers.txt";

TEST(Layers, EveryIncludeOfTheTreePointsDown) {
  const auto r =
      RunProgram(DRAMOR_CHECK_INCLUDES, {DRAMOR_SOURCE_DIR, kTable, "src", "tools", "bench", "fuzz"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "") << "includes the table forbids";
  EXPECT_EQ(r.err, "");
}

TEST(Layers, AnUpwardIncludeAndAReachPastHostHFailWithTheirPlaces) {
  const auto r = RunProgram(DRAMOR_CHECK_INCLUDES,
                            {std::string(DRAMOR_SOURCE_DIR) + "/tests/layers/fixture", kTable, "src"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out,
            "src/hosts/sdl/main.cpp:3: src/hosts/sdl may not include src/pc (src/pc/files.h)\n"
            "src/program/options.h:4: src/program may not include src/show (src/show/sequence.h)\n");
}

TEST(Layers, AMissingTableOrRootIsAnErrorNotAPass) {
  EXPECT_EQ(
      RunProgram(DRAMOR_CHECK_INCLUDES, {DRAMOR_SOURCE_DIR, "/nonexistent/layers.txt", "src"}).exit_code, 2);
  EXPECT_EQ(RunProgram(DRAMOR_CHECK_INCLUDES, {DRAMOR_SOURCE_DIR, kTable, "no_such_folder"}).exit_code, 2);
}

}  // namespace

// Keys from an input without releases: held the typematic delay after
// their last press.
#include <gtest/gtest.h>

#include "hosts/common/key_hold.h"
#include "pc/host.h"

namespace {

const uint8_t kEscMake = pc::ScanCodeFor(27);

TEST(KeyHold, AKeyWithoutReleaseIsHeldTheTypematicDelayAfterItsLastPress) {
  hostcommon::KeyHold hold;
  const int64_t ms = 1000000;
  hold.Press(kEscMake, 27, 0);
  EXPECT_EQ(hold.NextRelease(), pc::kKeyHoldWithoutRelease);
  hold.Press(kEscMake, 27, 300 * ms);  // a repeat renews the hold
  EXPECT_EQ(hold.NextRelease(), 300 * ms + pc::kKeyHoldWithoutRelease);
  hold.Expire(700 * ms);
  EXPECT_EQ(hold.NextRelease(), 300 * ms + pc::kKeyHoldWithoutRelease);
  hold.Expire(800 * ms);
  EXPECT_EQ(hold.NextRelease(), -1);
}

}  // namespace

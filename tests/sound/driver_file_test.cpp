// The driver files: the five cards as shipped, and what a broken file says.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "pc/sound/driver_file.h"
#include "render.h"

namespace soundtest {
namespace {

using sound::Interpolation;

// What one shipped file must parse to. The rate is asked for at 4 and at 32 voices because the
// Gravis card slows down as voices are added: 14 * 44100 = 617400 and 32 * 19293 = 617376 are
// nearly equal, and fewer than 14 voices count as 14. The Sound Blaster rows expect the same rate
// for both.
struct CardCase {
  const char* file;
  const char* card;
  int bits, channels, rate_at_4, rate_at_32;
  Interpolation interpolation;
};

class ShippedDriver : public ::testing::TestWithParam<CardCase> {};

TEST_P(ShippedDriver, DescribesItsCard) {
  const CardCase& c = GetParam();
  const sound::Profile p = DriverProfile(c.file);
  EXPECT_EQ(p.card, c.card);
  EXPECT_EQ(p.bits, c.bits);
  EXPECT_EQ(p.channels, c.channels);
  EXPECT_EQ(p.RateFor(4), c.rate_at_4);
  EXPECT_EQ(p.RateFor(32), c.rate_at_32);
  EXPECT_EQ(p.interpolation, c.interpolation);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, ShippedDriver,
    ::testing::Values(CardCase{"sb1x.mse", "Sound Blaster 1.0", 8, 1, 22050, 22050, Interpolation::kNone},
                      CardCase{"SB2x.MSE", "Sound Blaster 2.0", 8, 1, 44100, 44100, Interpolation::kNone},
                      CardCase{"sbpro.mse", "Sound Blaster Pro", 8, 2, 22050, 22050, Interpolation::kNone},
                      CardCase{"sb16.mse", "Sound Blaster 16", 16, 2, 44100, 44100, Interpolation::kNone},
                      CardCase{"gus.mse", "Gravis Ultrasound", 16, 2, 44100, 19293, Interpolation::kLinear}));

sound::DriverFileResult Parse(const std::string& text) {
  return sound::ParseDriverFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

const std::string kHead = "dramor sound driver 1\ncard Test\nport 220h\nirq 5\ndma 1\n";  // lines 1-5

struct BadCase {
  std::string text;
  std::string error;
};

class BrokenDriver : public ::testing::TestWithParam<BadCase> {};

TEST_P(BrokenDriver, NamesTheLine) {
  const sound::DriverFileResult r = Parse(GetParam().text);
  EXPECT_FALSE(r.profile.has_value());
  EXPECT_EQ(r.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDriver,
    ::testing::Values(
        BadCase{"", "line 1: not a dramor sound driver file"},
        BadCase{"MSE\x1a\x00\x01", "line 1: not a dramor sound driver file"},
        BadCase{kHead + "bits 12\noutput mono\ninterpolation none\nrate 22050\n",
                "line 6: bits must be 8 or 16"},
        BadCase{kHead + "bits 8\noutput quad\ninterpolation none\nrate 22050\n",
                "line 7: output must be mono or stereo"},
        BadCase{kHead + "bits 8\noutput mono\ninterpolation none\nrate 96000\n",
                "line 9: rate must be 4000 to 48000"},
        BadCase{kHead + "bits 8\nbits 8\n", "line 7: \"bits\" given twice"},
        BadCase{kHead + "# fine\n\nvolume 3\n", "line 8: unknown key \"volume\""},
        BadCase{kHead + "output mono\ninterpolation none\nrate 22050\n", "line 9: missing \"bits\""},
        BadCase{kHead + "bits 8\noutput mono\ninterpolation none\n",
                "line 9: missing \"rate\" or \"voice-time-us\""},
        BadCase{kHead + "bits 8\noutput mono\ninterpolation none\nrate 22050\nmin-voices 14\n",
                "line 10: \"min-voices\" belongs to \"voice-time-us\""},
        BadCase{kHead + "bits 8\noutput mono\ninterpolation none\nvoice-time-us 0.1\nmin-voices 14\n",
                "line 9: voice-time-us gives a rate outside 4000 to 48000"},
        BadCase{"dramor sound driver 1\ncard Test\nport 220\nirq 5\ndma 1\nbits 8\noutput "
                "mono\ninterpolation none\n"
                "rate 22050\n",
                "line 3: port must be a hex number with h, 0h to FFFFh"},
        BadCase{std::string(sound::kMaxDriverFileBytes + 1, '#'),
                "line 1: file is too large to be a driver file"}));

// The number reader of voice-time-us agrees with std::from_chars (which the
// browser build's C++ library lacks for double) on every spelling: the same
// value to the last bit where it takes one, and a refusal where it refuses.
TEST(DriverFile, ReadsVoiceTimeAsFromCharsDoes) {
  const std::string head =
      kHead + "bits 16\noutput stereo\ninterpolation linear\nmin-voices 14\nvoice-time-us ";
  // The spellings cover plain decimals, exponents, values near or beyond the limits of a double,
  // and near misses. from_chars takes no leading plus, so "+1.6" must be refused too.
  for (const std::string number : {"1.619695497",
                                   "1.6196954970000001",
                                   "1.61969549699999999999999",
                                   "01.619695497",
                                   "1.619695497e0",
                                   "16.19695497E-1",
                                   "0.01619695497e+2",
                                   "2",
                                   "2.",
                                   "1.5",
                                   "20",
                                   "1e1",
                                   "1e-1",
                                   "0.0000000000000000001",
                                   "1e-310",
                                   "1e-400",
                                   "1e400",
                                   "0",
                                   "-0",
                                   "0.0",
                                   "-1.6",
                                   "+1.6",
                                   "1,6",
                                   ".",
                                   "-",
                                   "e1",
                                   "1e",
                                   "1e+",
                                   "1.6.1",
                                   "0x1p0",
                                   "inf",
                                   "nan",
                                   "infinity",
                                   "",
                                   "5e-324",
                                   "1.7976931348623157e308"}) {
    SCOPED_TRACE("voice-time-us \"" + number + "\"");
    double expected = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, expected);
    // from_chars is content with a valid beginning, so the whole text must have been used: "1,6"
    // stops at the comma and "0x1p0" at the x. It also reads inf and nan, which isfinite turns
    // away.
    const bool parses = ec == std::errc() && ptr == end && std::isfinite(expected);
    const sound::DriverFileResult r = Parse(head + number + "\n");
    // Zero and negative numbers do parse, but they get the same message as text that is no number.
    if (!parses || expected <= 0) {
      EXPECT_EQ(r.error, "line 10: voice-time-us must be a positive number");
    } else if (r.profile) {
      // Compared exactly, with no tolerance. A number may also be taken and then refused for its
      // rate: 20 us * 14 voices is 280 us a frame, about 3571 Hz, below the lowest rate of 4000.
      EXPECT_EQ(r.profile->voice_time_us, expected);
    } else {
      // Taken as a number, then refused for its size or sign.
      EXPECT_NE(r.error, "line 10: voice-time-us must be a positive number") << expected;
    }
  }
}

TEST(DriverFile, TakesWindowsLineEndsAndAMissingLastLineEnd) {
  // The carriage return must not stay on a value, or "cubic" would match no known name, and the
  // last line must count without a line end.
  const sound::DriverFileResult r = Parse(
      "dramor sound driver 1\r\ncard Test\r\nport 2A0h\r\nirq 7\r\ndma 3\r\nbits 8\r\noutput stereo\r\n"
      "interpolation cubic\r\nrate 11025");
  // Stops here when there is no profile, because the checks below dereference it.
  ASSERT_TRUE(r.profile.has_value()) << r.error;
  EXPECT_EQ(r.profile->port, 0x2A0);
  EXPECT_EQ(r.profile->irq, 7);
  EXPECT_EQ(r.profile->dma, 3);
  EXPECT_EQ(r.profile->rate, 11025);
  EXPECT_EQ(r.profile->interpolation, Interpolation::kCubic);
}

}  // namespace
}  // namespace soundtest

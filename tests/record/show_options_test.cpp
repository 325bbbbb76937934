// The recorder's option values that script the show: the key list, the
// start time and the frame list.
#include <gtest/gtest.h>

#include "pc/host.h"
#include "show_options.h"

namespace {

TEST(RecordShowOptions, KeyListNamesAndTimes) {
  std::vector<vhost::KeyEvent> keys;
  std::string error;
  // An entry without "+hold" gets a hold of 50 ms, so "3:a" goes down at 3 ms for 50, while
  // "5+2:esc" goes down at 5 ms for 2.
  ASSERT_TRUE(record::ParseKeys("3:a,5+2:esc,7:space,9:enter,11:7", keys, error)) << error;
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0].down_ms, 3);
  EXPECT_EQ(keys[0].hold_ms, 50);
  EXPECT_EQ(keys[0].character, 'a');
  EXPECT_EQ(keys[0].scan, pc::ScanCodeFor('a'));
  EXPECT_EQ(keys[1].hold_ms, 2);
  EXPECT_EQ(keys[1].character, pc::kKeyEsc);
  EXPECT_EQ(keys[1].scan, pc::kScanEsc);
  EXPECT_EQ(keys[2].character, 32);
  EXPECT_EQ(keys[3].character, 13);
  EXPECT_EQ(keys[4].scan, pc::ScanCodeFor('7'));
}

TEST(RecordShowOptions, KeyListAndStartTimeParsing) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Times need not ascend: 100, 200, 3, 4 is accepted. Press time and hold may each reach 86400000
  // ms, one whole day; 1 ms more is refused, as is a number too long for 64 bits.
  for (const Case& c : {Case{"0:esc", true}, Case{"100+5:space,200:enter,3:7,4:Q", true},
                        Case{"x:esc", false}, Case{"10:f1", false}, Case{"10esc", false}, Case{"", false},
                        Case{"-5:esc", false}, Case{"+5:esc", false}, Case{" 5:esc", false},
                        Case{"5+-3:esc", false}, Case{"86400000+86400000:esc", true},
                        Case{"86400001:esc", false}, Case{"99999999999999999999:esc", false}}) {
    std::vector<vhost::KeyEvent> keys;
    std::string error;
    EXPECT_EQ(record::ParseKeys(c.text, keys, error), c.ok) << c.text;
  }
  int64_t ns = 0;
  EXPECT_TRUE(record::ParseStartTime("23:59:59.99", ns));
  // 86399 s and 99 hundredths make 8639999 hundredths, at 10000000 ns each.
  EXPECT_EQ(ns, ((23LL * 3600 + 59 * 60 + 59) * 100 + 99) * 10000000);
  for (const char* bad : {"24:00:00.00", "12:00:00", "12:60:00.00", "aa:bb:cc.dd", "12:00:00.000"}) {
    EXPECT_FALSE(record::ParseStartTime(bad, ns)) << bad;
  }
}

TEST(RecordShowOptions, FrameListParsing) {
  vhost::Options o;
  ASSERT_TRUE(record::ParseFrames("0-2,500,7-7", o));
  EXPECT_EQ(o.frames, (std::set<uint64_t>{0, 1, 2, 7, 500}));
  EXPECT_FALSE(o.frames_all);
  // The largest frame number ends its range without wrapping around.
  ASSERT_TRUE(record::ParseFrames("18446744073709551614-18446744073709551615", o));
  // Parsing adds to the frames already in the set: the five from the first list plus these two.
  EXPECT_EQ(o.frames.size(), 7u);
  ASSERT_TRUE(record::ParseFrames("all", o));
  EXPECT_TRUE(o.frames_all);
  // "0-10000001" is well formed but refused for its length, not its frame numbers, since far
  // larger ones pass above.
  for (const char* bad : {"", "1,,2", "1-x", "5-3", "0-10000001", "3,", "all,1", "-1", "+5", " 5", "1- 3"}) {
    vhost::Options none;
    EXPECT_FALSE(record::ParseFrames(bad, none)) << bad;
  }
}

}  // namespace

// The emulated PC's hardware models on the virtual host.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

#include "pc/dac.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "pc/timing.h"
#include "hosts/virtual/virtual_host.h"

namespace {

// Checks the emulated PC's colour registers, keyboard, retrace timing and DOS clock, first as
// plain objects and functions, then inside runs of the virtual host. A run is given a small
// program function without arguments or result, so that function leaves its findings in the
// namespace's variables and the test reads them once vhost::Run has returned. Those variables
// outlive a test, so the tests that append to a list clear it before the run. Times are
// nanoseconds of the virtual clock, which lets the tests compare them exactly.
int64_t Ms(int64_t ms) { return ms * 1000000; }

TEST(Dac, KeepsTheLowSixBitsAndSeparateIndices) {
  pc::Dac dac;
  dac.SetWriteIndex(5);
  for (uint8_t v : {255, 64, 0, 200, 63, 1}) dac.Write(v);  // entries 5 and 6
  dac.SetReadIndex(6);
  // A read index does not move the write position: this lands in entry 7.
  dac.Write(7);
  EXPECT_EQ(dac.Read(), 8);  // 200 & 63
  EXPECT_EQ(dac.Read(), 63);
  EXPECT_EQ(dac.Read(), 1);
  EXPECT_EQ(dac.Read(), 7);  // auto-increment after the third byte
  dac.SetReadIndex(5);
  EXPECT_EQ(dac.Read(), 63);
  EXPECT_EQ(dac.Read(), 0);
  EXPECT_EQ(dac.Read(), 0);
}

// Bytes 10, 11 and 12 fill entry 255. The next three go on into entry 0, whose first byte is
// therefore 13.
TEST(Dac, IndexWrapsAfterTheLastEntry) {
  pc::Dac dac;
  dac.SetWriteIndex(255);
  for (int i = 0; i < 6; ++i) dac.Write(static_cast<uint8_t>(10 + i));
  dac.SetReadIndex(0);
  EXPECT_EQ(dac.Read(), 13);
}

TEST(Dac, SixToEightBit) {
  EXPECT_EQ(pc::DacTo8Bit(0), 0);
  EXPECT_EQ(pc::DacTo8Bit(63), 255);
  // 32 * 255 / 63 is 129.52, so the result must be rounded to nearest; cutting off the fraction
  // would give 129.
  EXPECT_EQ(pc::DacTo8Bit(32), 130);
}

TEST(Keyboard, BufferHoldsFifteenKeysAndPort60FollowsMakeAndBreak) {
  pc::Keyboard kb;
  // Twenty presses offer 'a' to 't', but only the first fifteen, 'a' to 'o', fit.
  for (int i = 0; i < 20; ++i) kb.Press(0x1E, static_cast<uint8_t>('a' + i));
  EXPECT_EQ(kb.Port60(), 0x1E);
  kb.Release(0x1E);
  // The break code is the make code with its top bit set: 0x1E + 0x80 = 0x9E.
  EXPECT_EQ(kb.Port60(), 0x9E);
  std::string got;
  while (kb.KeyWaiting()) got += static_cast<char>(kb.TakeKey());
  EXPECT_EQ(got, "abcdefghijklmno");  // the sixteenth and later were dropped
  // Taking from an empty buffer gives 0 and does not wait.
  EXPECT_EQ(kb.TakeKey(), 0);
}

TEST(ScanCodes, UsLayout) {
  EXPECT_EQ(pc::ScanCodeFor('a'), 0x1E);
  EXPECT_EQ(pc::ScanCodeFor('Z'), 0x2C);
  EXPECT_EQ(pc::ScanCodeFor('1'), 0x02);
  EXPECT_EQ(pc::ScanCodeFor('0'), 0x0B);
  EXPECT_EQ(pc::ScanCodeFor(' '), 0x39);
  EXPECT_EQ(pc::ScanCodeFor('\r'), 0x1C);
  EXPECT_EQ(pc::ScanCodeFor(static_cast<char>(pc::kKeyEsc)), pc::kScanEsc);
  const auto typed = [](uint8_t make, bool shift, bool caps_lock) {
    pc::KeyModifiers held;
    held.shift = shift;
    held.caps_lock = caps_lock;
    return pc::KeyCharacter(make, false, held);
  };
  EXPECT_EQ(typed(0x1E, false, false), 'a');
  EXPECT_EQ(typed(0x1E, true, false), 'A');
  EXPECT_EQ(typed(0x1E, false, true), 'A');
  // Shift and Caps Lock cancel each other for a letter.
  EXPECT_EQ(typed(0x1E, true, true), 'a');
  EXPECT_EQ(typed(0x02, false, true), '1');  // Caps Lock leaves digits
  EXPECT_EQ(typed(0x02, true, false), '!');
  EXPECT_EQ(typed(pc::kScanEsc, false, false), pc::kKeyEsc);
}

TEST(Retrace, SeventyPointZeroEightSixHertz) {
  EXPECT_EQ(pc::RetraceTime(0), 0);
  // 70086 retraces take 1000000.7 ms... check one second's worth exactly.
  const double hz = 1e9 * 70086 / static_cast<double>(pc::RetraceTime(70086));
  // Rounding the total to a whole nanosecond shifts the rate by only about 7e-8 Hz, well inside
  // the tolerance.
  EXPECT_NEAR(hz, 25175000.0 / 359200.0, 1e-6);
  EXPECT_EQ(pc::NextRetrace(0), 1u);
  EXPECT_EQ(pc::NextRetrace(pc::RetraceTime(5) - 1), 5u);
  // The next retrace is strictly later than the given time: one nanosecond before retrace 5 the
  // answer is 5, at that very moment it is 6.
  EXPECT_EQ(pc::NextRetrace(pc::RetraceTime(5)), 6u);
}

TEST(DosClock, HundredthsMoveInStepsOfFiveOrSix) {
  std::set<int> steps;
  int last = -1;
  // Starting at noon keeps the three seconds clear of midnight, where h would fall back to 0 and
  // give a negative step.
  int64_t start = (12LL * 3600) * 1000000000;
  // A sample each millisecond is much finer than a clock tick of about 55 ms, so no tick is
  // skipped and two steps cannot pass for one.
  for (int64_t t = 0; t < Ms(3000); t += Ms(1)) {
    const pc::DosTime d = pc::TimeOfDayAt(start + t);
    const int h = ((d.hour * 60 + d.minute) * 60 + d.second) * 100 + d.hundredths;
    if (last >= 0 && h != last) steps.insert(h - last);
    last = h;
  }
  EXPECT_EQ(steps, (std::set<int>{5, 6}));
}

TEST(DosClock, TickRuleAndMidnight) {
  // 12:00:00.00 lies inside the tick that DOS shows as 11:59:59.99.
  const pc::DosTime noon = pc::TimeOfDayAt(12LL * 3600 * 1000000000);
  EXPECT_EQ(noon.hour, 11);
  EXPECT_EQ(noon.minute, 59);
  EXPECT_EQ(noon.second, 59);
  EXPECT_EQ(noon.hundredths, 99);
  // A time beyond 24 hours wraps to the new day. The extra 100 ms is longer than one tick, so the
  // tick that began before midnight is over.
  const pc::DosTime after = pc::TimeOfDayAt(24LL * 3600 * 1000000000 + Ms(100));
  EXPECT_EQ(after.hour, 0);
  EXPECT_EQ(after.minute, 0);
}

// ---- on the virtual host ----

int64_t measured_ns = 0;

void TenSecondsOfOneMsSteps() {
  const int64_t start = host::Now();
  for (int i = 0; i < 10000; ++i) pc::Delay(1);
  measured_ns = host::Now() - start;
}

TEST(VirtualHost, DelaysAdvanceTheClockExactly) {
  vhost::Options o;
  EXPECT_EQ(vhost::Run(o, &TenSecondsOfOneMsSteps), 0);
  EXPECT_EQ(measured_ns, Ms(10000));
}

std::vector<uint64_t> retraces_seen;

void SixtyFourRetraces() {
  for (int i = 0; i < 64; ++i) pc::AwaitRetrace();
  // The time is stored without subtracting a start, so the comparison with RetraceTime(64) also
  // requires the run's clock to begin at 0.
  measured_ns = host::Now();
}

TEST(VirtualHost, RetraceWaitsLandOnEachRetrace) {
  vhost::Options o;
  retraces_seen.clear();
  o.frames_all = true;
  o.on_frame = [](uint64_t n, const pc::Picture&) { retraces_seen.push_back(n); };
  EXPECT_EQ(vhost::Run(o, &SixtyFourRetraces), 0);
  EXPECT_EQ(measured_ns, pc::RetraceTime(64));
  ASSERT_EQ(retraces_seen.size(), 65u);  // 0 at the start, then 1 to 64
  EXPECT_EQ(retraces_seen.back(), 64u);
}

void DrawThenWait() {
  pc::SetVideoMode(pc::kGraphicsMode);
  pc::VideoMemory()[0] = 7;
  pc::AwaitRetrace();        // frame 1 shows the 7
  pc::VideoMemory()[0] = 9;  // written after the retrace began: frame 2
  // Retrace 1 comes at about 14.27 ms, so this delay ends near 34.27 ms, after retrace 2 at 28.54
  // and before retrace 3 at 42.80. With frame 0 that makes three frames.
  pc::Delay(20);             // passes retraces 2 (14.3 ms) only
}

TEST(VirtualHost, AFrameIsWhatTheShowHadWrittenAtTheRetrace) {
  vhost::Options o;
  std::vector<std::pair<uint64_t, uint8_t>> got;
  o.frames_all = true;
  o.on_frame = [&got](uint64_t n, const pc::Picture& p) { got.emplace_back(n, p.pixels[0]); };
  EXPECT_EQ(vhost::Run(o, &DrawThenWait), 0);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], std::make_pair(uint64_t{1}, uint8_t{7}));
  EXPECT_EQ(got[2], std::make_pair(uint64_t{2}, uint8_t{9}));
}

// Pairs of a time and the character read then; -1 as the character means that no key was waiting.
std::vector<std::pair<int64_t, int>> key_reads;

void ReadKeysForTenMs() {
  for (int i = 0; i < 10; ++i) {
    pc::Delay(1);
    key_reads.emplace_back(host::Now(), pc::KeyPressed() ? pc::ReadKey() : -1);
  }
  // The last entry is no key read: its time is a dummy -1 and its value is the scan code left at
  // the port.
  key_reads.emplace_back(-1, pc::PortIn(0x60));
}

TEST(VirtualHost, ScriptedKeysArriveAtTheirMillisecond) {
  vhost::Options o;
  // 'a' and 'b' arrive together at 3 ms. Esc goes down at 5 ms and up 2 ms later, while the other
  // two are held beyond the end of the run, so the port ends on Esc's break code, 0x81.
  o.keys = {{3, 50, 'a', pc::ScanCodeFor('a')}, {3, 50, 'b', pc::ScanCodeFor('b')}, {5, 2, 27, pc::kScanEsc}};
  key_reads.clear();
  EXPECT_EQ(vhost::Run(o, &ReadKeysForTenMs), 0);
  std::vector<int> chars;
  for (auto& [t, c] : key_reads) chars.push_back(c);
  // One key is read per step, so 'b' waits until 4 ms although it arrived with 'a'.
  EXPECT_EQ(chars, (std::vector<int>{-1, -1, 'a', 'b', 27, -1, -1, -1, -1, -1, 0x81}));
}

// A hold of single 1 ms steps, each ending with a look at the keyboard, and
// the same hold through DelayUntilKey: every key is read at the same
// millisecond, typed-ahead keys one a step, and the hold ends at the same time.
void HoldInSingleSteps() {
  for (int step = 0; step < 2000; ++step) {
    pc::Delay(1);
    if (pc::KeyPressed()) key_reads.emplace_back(host::Now(), pc::ReadKey());
  }
  key_reads.emplace_back(host::Now(), -1);
}

void HoldUntilKeys() {
  for (unsigned step = 0; step < 2000;) {
    // The call returns the milliseconds that passed, and asking only for the rest keeps the total
    // at 2000. A key already waiting must still cost one step: with 'a' and 'b' both at 3 ms, the
    // first call returns 3, the next returns 1, and 'b' is read at 4 ms.
    step += pc::DelayUntilKey(2000 - step);
    if (pc::KeyPressed()) key_reads.emplace_back(host::Now(), pc::ReadKey());
  }
  // This closing entry records when the hold ended, so comparing the lists compares the end times
  // too.
  key_reads.emplace_back(host::Now(), -1);
}

TEST(VirtualHost, DelayUntilKeySeesEachKeyAtTheMillisecondOfSingleSteps) {
  // The scripts cover no key, a key there from the start, keys typed ahead, keys far apart, and
  // keys at the last two milliseconds of the hold.
  const std::vector<vhost::KeyEvent> script[] = {
      {},
      {{0, 50, 'a', pc::ScanCodeFor('a')}},
      {{3, 50, 'a', pc::ScanCodeFor('a')},
       {3, 50, 'b', pc::ScanCodeFor('b')},
       {5, 2, 'c', pc::ScanCodeFor('c')}},
      {{700, 10, 'x', pc::ScanCodeFor('x')}, {1427, 10, 'y', pc::ScanCodeFor('y')}},
      {{1999, 50, 'z', pc::ScanCodeFor('z')}, {2000, 50, 'q', pc::ScanCodeFor('q')}},
  };
  for (const auto& keys : script) {
    std::vector<std::pair<int64_t, int>> single, batched;
    std::vector<uint64_t> frames_single, frames_batched;
    vhost::Options o;
    o.keys = keys;
    o.frames_all = true;
    o.on_frame = [&](uint64_t n, const pc::Picture&) { frames_single.push_back(n); };
    key_reads.clear();
    EXPECT_EQ(vhost::Run(o, &HoldInSingleSteps), 0);
    single = key_reads;
    o.on_frame = [&](uint64_t n, const pc::Picture&) { frames_batched.push_back(n); };
    key_reads.clear();
    EXPECT_EQ(vhost::Run(o, &HoldUntilKeys), 0);
    batched = key_reads;
    EXPECT_EQ(batched, single) << keys.size() << " keys";
    // A long wait must still deliver the retraces it passes, in the same order as single steps do.
    EXPECT_EQ(frames_batched, frames_single);
    EXPECT_EQ(single.back().first, Ms(2000));
  }
}

// Calls into the PC before any run and after one read the default options
// (noon, no capture), not a null or dangling pointer.
TEST(VirtualHost, CallsOutsideARunUseTheDefaults) {
  const auto outside = [] {
    const pc::DosTime t = pc::GetTime();
    // The clock need not stand at 0 outside a run, so the time it shows is added to noon.
    const pc::DosTime noon = pc::TimeOfDayAt(12LL * 3600 * 1000000000 + host::Now());
    EXPECT_EQ(std::make_tuple(t.hour, t.minute, t.second, t.hundredths),
              std::make_tuple(noon.hour, noon.minute, noon.second, noon.hundredths));
    EXPECT_EQ(host::StartTimeOfDay(), 12LL * 3600 * 1000000000);
    EXPECT_FALSE(host::ProgramPath().empty());
    pc::Picture picture{};
    host::Retrace(0, picture);
    host::WaitUntil(host::Now() + Ms(1));
  };
  outside();
  int frames = 0;
  {
    // The options live on the heap and die with this block, so the second call of outside() runs
    // when they no longer exist.
    auto options = std::make_unique<vhost::Options>();
    // One second after midnight is far from the default noon, so a start time left over from the
    // run would show.
    options->start_time_of_day_ns = Ms(1000);
    options->frames_all = true;
    options->on_frame = [&frames](uint64_t, const pc::Picture&) { ++frames; };
    EXPECT_EQ(vhost::Run(*options, &TenSecondsOfOneMsSteps), 0);
  }
  const int in_run = frames;
  // Without at least one captured frame, the unchanged count below would prove nothing.
  EXPECT_GT(in_run, 0);
  outside();
  // outside() itself calls host::Retrace, so a callback still in place would have raised the
  // count.
  EXPECT_EQ(frames, in_run);  // the run's capture ended with it
}

}  // namespace

// What waking costs on this machine before any work is done: a thread that
// sleeps to absolute deadlines at the show's retrace rate (70 Hz) or a
// display's refresh (60 Hz), doing nothing, or reading and writing a
// snapshot's worth of memory each wake. Its own run time from the kernel's
// schedstat, in % of one core and microseconds a wake: the floor under
// bench/sdl_cpu.sh's figures, where the window wakes two threads a frame.
//   wake_floor_bench [SECONDS]
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kNsPerSecond = 1000000000;

int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * kNsPerSecond + t.tv_nsec;
}

// The calling thread's time on a CPU so far, in nanoseconds.
int64_t RunTimeNs() {
  std::ifstream in("/proc/thread-self/schedstat");
  int64_t ns = 0;
  in >> ns;
  return ns;
}

struct Result {
  double percent = 0, us_a_wake = 0;
};

Result Wake(int hz, std::size_t bytes, int seconds) {
  std::vector<uint8_t> a(bytes + 1, 1), b(bytes + 1, 2);
  const int64_t period = kNsPerSecond / hz;
  const int wakes = hz * seconds;
  int64_t next = MonotonicNs();
  const int64_t run0 = RunTimeNs(), t0 = next;
  volatile int sink = 0;
  for (int i = 0; i < wakes; ++i) {
    next += period;
    const timespec at{static_cast<time_t>(next / kNsPerSecond), static_cast<long>(next % kNsPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
    if (bytes == 0) continue;
    // As a snapshot is compared with the last one and copied.
    sink = sink + std::memcmp(a.data(), b.data(), bytes);
    std::memcpy(b.data(), a.data(), bytes);
    b[static_cast<std::size_t>(i) % bytes] = 3;
  }
  const int64_t run = RunTimeNs() - run0, wall = MonotonicNs() - t0;
  return {100.0 * static_cast<double>(run) / static_cast<double>(wall),
          static_cast<double>(run) / 1e3 / wakes};
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  struct Case {
    const char* what;
    int hz;
    std::size_t bytes;
  } const cases[] = {
      {"70 Hz, nothing done", 70, 0},
      {"60 Hz, nothing done", 60, 0},
      {"70 Hz, 64 KB compared and copied", 70, 64000},
      {"60 Hz, 256 KB compared and copied", 60, 256000},
  };
  // One thread each, at the same time, as the window's threads run.
  Result results[std::size(cases)];
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    threads.emplace_back([&, i] { results[i] = Wake(cases[i].hz, cases[i].bytes, seconds); });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    std::printf("%-36s %6.3f %% of one core, %5.1f us a wake\n", cases[i].what, results[i].percent,
                results[i].us_a_wake);
}

// What the window tests compare with the recorder: the recorder's start time
// for the time of day a program seeded its generator with, and the F12
// screenshots (8-bit indexed PNG files).
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// The recorder's start time that makes DOS read the same time of day as the
// program did when it seeded its generator (the trace's "Seed" line), so
// that both draw the same glyph colours and jitter; "" when none does.
std::string StartFromSeed(uint32_t state);

// The longest run of identical frames among the recorder's raw frames 0 to
// `last` in `folder` (NNNNNN.raw): the title's hold of a second.
struct Hold {
  int first = 0, length = 0;
};
Hold LongestHold(const std::string& folder, int last);

// The recorder's raw frame n in `folder`: its pixels, then its 256 colours.
std::string RawFrame(const std::string& folder, int n);

// An 8-bit indexed PNG: its pixels and its palette.
struct IndexedPng {
  int width = 0, height = 0;
  std::string pixels, palette;
};

// The picture of an indexed PNG whose rows are unfiltered (as the
// screenshots are); false for anything else.
bool ReadIndexedPng(const std::string& file, IndexedPng& png);

}  // namespace testing_support

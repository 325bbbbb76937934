// Writes a Song as a GDM module laid out the way the format's own converter
// (2GDM) lays out a converted S3M: header, orders, sample headers, patterns,
// sample data.
#pragma once

#include <cstdint>
#include <vector>

#include "score.h"

namespace compose {

// Throws ScoreError (line 0) when the song does not fit the format's limits.
std::vector<uint8_t> WriteGdm(const Song& song);

// The bytes of one pattern: its length word, then 64 rows each ending in 0.
std::vector<uint8_t> EncodePattern(const Pattern& pattern);

}  // namespace compose

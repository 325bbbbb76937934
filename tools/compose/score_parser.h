// Reads the text score format into a Song (the format is described in
// data/songs/README.md). Faults throw ScoreError with the score's line.
#pragma once

#include <string_view>

#include "score.h"

namespace compose {

Song ParseScore(std::string_view text);

}  // namespace compose

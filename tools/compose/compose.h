// The composer as the command line sees it: score file in, module file out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace compose {

// Score text to module bytes; throws ScoreError.
std::vector<uint8_t> ComposeScore(std::string_view scoreText);

// Reads scorePath (a file or a pipe, at most kMaxScoreBytes) and writes
// outPath ("-" for standard output; never the score itself). On failure
// returns false, sets message to "SCORE:LINE: what is wrong" and leaves
// outPath untouched.
bool ComposeFile(const std::string& scorePath, const std::string& outPath, std::string& message);

}  // namespace compose

/*
 * Turns a score into a module in three steps, read, compose and write. Each must succeed before
 * the next begins, so output starts only once the module's bytes are complete in memory.
 */
#include "compose.h"

#include "gdm_writer.h"
#include "input_file.h"
#include "output_file.h"
#include "score_parser.h"

namespace compose {

std::vector<uint8_t> ComposeScore(std::string_view scoreText) { return WriteGdm(ParseScore(scoreText)); }

bool ComposeFile(const std::string& scorePath, const std::string& outPath, std::string& message) {
  std::vector<uint8_t> text;
  if (const std::string problem = cli::ReadInput(scorePath, kMaxScoreBytes, text); !problem.empty()) {
    message = scorePath + ": cannot read the score: " + problem;
    return false;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ComposeScore(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } catch (const ScoreError& e) {
    message = scorePath + (e.line() > 0 ? ":" + std::to_string(e.line()) : std::string()) + ": " + e.what();
    return false;
  }
  if (const std::string reason = cli::WriteOutput(outPath, bytes, 0644, {scorePath}); !reason.empty()) {
    message = outPath + ": cannot write the module: " + reason;
    return false;
  }
  return true;
}

}  // namespace compose

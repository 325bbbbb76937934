/*
 * Turns a score file into a module file. The score is read, parsed and encoded in memory, and the
 * output path comes into play only once the bytes are complete.
 */
#include "compose.h"

#include <fstream>
#include <sstream>

#include "gdm_writer.h"
#include "output_file.h"
#include "score_parser.h"

namespace compose {

std::vector<uint8_t> ComposeScore(std::string_view scoreText) { return WriteGdm(ParseScore(scoreText)); }

bool ComposeFile(const std::string& scorePath, const std::string& outPath, std::string& message) {
  std::ifstream in(scorePath, std::ios::binary);
  if (!in) {
    message = scorePath + ": cannot open the score";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  try {
    bytes = ComposeScore(text.str());
  } catch (const ScoreError& e) {
    message = scorePath + (e.line() > 0 ? ":" + std::to_string(e.line()) : std::string()) + ": " + e.what();
    return false;
  }
  if (const std::string reason = cli::WriteOutput(outPath, bytes, 0644); !reason.empty()) {
    message = outPath + ": cannot write the module: " + reason;
    return false;
  }
  return true;
}

}  // namespace compose

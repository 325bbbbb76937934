#include "compose.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "gdm_writer.h"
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
  // Written aside and renamed so that a failed write never leaves half a module.
  const std::string temp = outPath + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::remove(temp.c_str());
      message = outPath + ": cannot write the module";
      return false;
    }
  }
  if (std::rename(temp.c_str(), outPath.c_str()) != 0) {
    std::remove(temp.c_str());
    message = outPath + ": cannot write the module";
    return false;
  }
  return true;
}

}  // namespace compose

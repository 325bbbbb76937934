/*
 * Composes the bytes as score text; only a ScoreError becomes 1, and other exceptions pass to the
 * caller.
 */
#include <string_view>

#include "compose.h"
#include "score.h"
#include "targets.h"

namespace fuzz {

int Score(const uint8_t* data, std::size_t size) {
  try {
    compose::ComposeScore(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const compose::ScoreError&) {
    return 1;
  }
  return 0;
}

}  // namespace fuzz

/*
 * Loads two texts in turn into one shared buffer and aborts if the resulting length leaves its
 * range.
 */
#include <cstdlib>

#include "assets/scroll_text.h"
#include "harness.h"
#include "targets.h"

namespace fuzz {

int ScrollText(const uint8_t* data, std::size_t size) {
  WriteInput("i01.das", data, size);
  // For 5 input bytes this file gets the last 3, so it is never longer than the first.
  WriteInput("g01.das", data + size / 2, size - size / 2);
  return RunAsShow([] {
    for (const char* name : {"i01.das", "g01.das"}) {
      assets::ScrollTextFileName = name;
      assets::LoadScrollText();
      // The scrollers index the buffer by this count.
      if (assets::ScrollTextLength < 0 || assets::ScrollTextLength > assets::kScrollTextBytes) std::abort();
    }
  });
}

}  // namespace fuzz

/*
 * Puts the input in place as the scroller's text, then runs the scroller with sound off.
 */
#include "harness.h"
#include "scenes/scenes.h"
#include "program/options.h"
#include "targets.h"

namespace fuzz {

int EndScroller(const uint8_t* data, std::size_t size) {
  EnsurePages();
  WriteInput("g01.das", data, size);
  return RunAsShow([] {
    show::SoundOff = 1;
    scenes::EndScroller();
  });
}

}  // namespace fuzz

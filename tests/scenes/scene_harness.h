// Runs one scene on the virtual host on a prepared machine: graphics mode,
// the title palette, clear pages and a font whose glyph g is one pixel of
// colour g at its top-left corner, so that a page shows where each glyph went.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/virtual/virtual_host.h"

namespace scenetest {

struct Event {
  int64_t us;
  std::string name;
  std::string args;
};

// Calls prepare-then-body on the show's thread; returns the exit code.
// `options` supplies keys, frame hooks and the like.
int RunScene(void (*body)(), vhost::Options options = {});

// Events of the last run with this name, in order.
std::vector<Event> Events(const std::string& name);
// Arguments of those events as numbers.
std::vector<int> IntArgs(const std::string& name);
// Events whose name is one of these, in order (to see how they interleave).
std::vector<Event> EventsOf(const std::vector<std::string>& names);

// The shown DAC values of the title palette after entry 220 is set as the
// title sets it.
std::vector<uint8_t> TitlePaletteWith220();

}  // namespace scenetest

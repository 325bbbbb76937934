// The PC keyboard behind the browser's physical keys, named as
// KeyboardEvent.code names them (the key's place, whatever the layout types):
// the make code of scan code set 1 that port 60h shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace webhost {

struct PcKey {
  uint8_t make = 0;       // 0 for a key the PC keyboard lacks
  bool extended = false;  // sent with an E0h prefix
};

PcKey KeyOf(std::string_view code);

// F11 switches the page to fullscreen and back; the show never sees it.
bool IsFullscreenToggle(std::string_view code);

}  // namespace webhost

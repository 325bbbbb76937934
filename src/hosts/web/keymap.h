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

// Where a key press goes. The browser's own keys stay the browser's (reload,
// zoom, find, its fullscreen, its developer tools, going back): any key with
// Ctrl, Alt or Meta held, and F5, F11 and F12; the show never sees them and
// the page does not stop them. Ctrl, Alt, Shift and Meta themselves go to
// the show as well as to the browser, as a PC keyboard has them. Pause is
// the page's own: it pauses the whole machine, as in the window.
enum class Route {
  kShow,     // to the show; the browser does nothing with it
  kBoth,     // to the show, and the browser too (a modifier key)
  kBrowser,  // to the browser only
  kPause,    // the page's Pause
};
Route RouteOf(std::string_view code, bool ctrl, bool alt, bool meta);

}  // namespace webhost

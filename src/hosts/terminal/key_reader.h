// The bytes a terminal sends for keys, as a PC keyboard's keys. A plain
// terminal sends a key's character or escape sequence when it goes down and
// nothing when it goes up; one that speaks the kitty keyboard protocol (and
// was asked to, with flags kKittyFlags) sends every press, repeat and
// release as "CSI code;modifiers:event u" (or with ~ or a cursor key's letter).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace termhost {

// Disambiguate (1), report event types (2), report all keys as escapes (8).
inline constexpr int kKittyFlags = 11;

struct KeyEvent {
  enum Kind {
    kPress,        // down (or a repeat): released by the host after a hold unless releases come
    kRelease,      // up (kitty protocol only)
    kEnd,          // Ctrl+C or Ctrl+\: end the show as a signal would
    kKittyAnswer,  // the terminal answered the protocol's query
    kAttributes,   // ... and the device attributes' query after it
  };
  Kind kind = kPress;
  uint8_t make = 0;           // scan code set 1 make code
  uint8_t character = 0;      // what the BIOS stores for it, 0 for none
  bool with_release = false;  // from the kitty protocol: a release will come
};

class KeyReader {
 public:
  // The events in bytes, read now. A sequence cut at the end of bytes waits
  // for the next read, except a lone Esc, which is the Esc key.
  void Feed(std::string_view bytes, std::vector<KeyEvent>& events);

 private:
  // Returns the bytes used of s (0: an incomplete sequence).
  std::size_t ParseEscape(std::string_view s, std::vector<KeyEvent>& events);
  void Character(uint8_t c, std::vector<KeyEvent>& events);
  std::vector<char> partial_;
};

}  // namespace termhost

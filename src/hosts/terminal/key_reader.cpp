#include "hosts/terminal/key_reader.h"

#include <string>

#include "pc/host.h"

namespace termhost {
namespace {

// Make codes of the E0h-prefixed keys of the enhanced keyboard.
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kHome = 0x47, kEnd = 0x4F,
                  kInsert = 0x52, kDelete = 0x53, kPageUp = 0x49, kPageDown = 0x51;

KeyEvent Extended(uint8_t make) { return {KeyEvent::kPress, make, pc::KeyCharacter(make, true, {}), false}; }

// Modifiers as the kitty protocol and xterm send them: 1 + a bit each.
pc::KeyModifiers ModifiersOf(int field) {
  pc::KeyModifiers m;
  const int bits = field > 0 ? field - 1 : 0;
  m.shift = bits & 1;
  m.alt = bits & 2;
  m.ctrl = bits & 4;
  m.caps_lock = bits & 64;
  m.num_lock = bits & 128;
  return m;
}

}  // namespace

void KeyReader::Character(uint8_t c, std::vector<KeyEvent>& events) {
  if (c == 3 || c == 0x1C) {
    events.push_back({KeyEvent::kEnd});
    return;
  }
  if (c == 0x7F) c = 8;  // the terminal's Backspace
  if (c == '\n') c = '\r';
  uint8_t make = pc::ScanCodeFor(static_cast<char>(c));
  if (make == 0 && c >= 1 && c <= 26) {
    // Ctrl and a letter: the letter's key, the control character stored.
    make = pc::ScanCodeFor(static_cast<char>('a' + c - 1));
  }
  if (make == 0 && c == 8) make = 0x0E;
  if (make == 0 && c == 9) make = 0x0F;
  if (make == 0) return;
  events.push_back({KeyEvent::kPress, make, c, false});
}

std::size_t KeyReader::ParseEscape(std::string_view s, std::vector<KeyEvent>& events) {
  // s[0] is Esc and s has more.
  if (s[1] == 'O') {
    if (s.size() < 3) return 0;
    switch (s[2]) {
      case 'A': events.push_back(Extended(kUp)); break;
      case 'B': events.push_back(Extended(kDown)); break;
      case 'C': events.push_back(Extended(kRight)); break;
      case 'D': events.push_back(Extended(kLeft)); break;
      case 'H': events.push_back(Extended(kHome)); break;
      case 'F': events.push_back(Extended(kEnd)); break;
      default: break;
    }
    return 3;
  }
  if (s[1] != '[') {
    // Esc, then whatever follows as its own key (Alt+key in most terminals).
    Character(27, events);
    return 1;
  }
  std::size_t end = 2;
  while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
  if (end == s.size()) return 0;
  const char final = s[end];
  const std::string_view params = s.substr(2, end - 2);
  if (!params.empty() && params[0] == '?') {
    if (final == 'u') events.push_back({KeyEvent::kKittyAnswer});
    if (final == 'c') events.push_back({KeyEvent::kAttributes});
    return end + 1;
  }
  // "code[:alternates];modifiers[:event]": the fields by ';', the first number of each.
  int field[2] = {1, 1};
  int event = 1;
  {
    int f = 0, sub = 0, value = -1;
    auto store = [&] {
      if (value < 0) return;
      if (sub == 0 && f < 2) field[f] = value;
      if (f == 1 && sub == 1) event = value;
    };
    for (char ch : params) {
      if (ch >= '0' && ch <= '9') {
        value = (value < 0 ? 0 : value * 10) + (ch - '0');
      } else if (ch == ';' || ch == ':') {
        store();
        value = -1;
        if (ch == ';') {
          ++f;
          sub = 0;
        } else {
          ++sub;
        }
      } else {
        return end + 1;  // not a key
      }
    }
    store();
  }
  KeyEvent key;
  switch (final) {
    case 'A': key = Extended(kUp); break;
    case 'B': key = Extended(kDown); break;
    case 'C': key = Extended(kRight); break;
    case 'D': key = Extended(kLeft); break;
    case 'H': key = Extended(kHome); break;
    case 'F': key = Extended(kEnd); break;
    case '~':
      switch (field[0]) {
        case 1:
        case 7: key = Extended(kHome); break;
        case 2: key = Extended(kInsert); break;
        case 3: key = Extended(kDelete); break;
        case 4:
        case 8: key = Extended(kEnd); break;
        case 5: key = Extended(kPageUp); break;
        case 6: key = Extended(kPageDown); break;
        default: return end + 1;
      }
      break;
    case 'u': {
      const int code = field[0];
      const pc::KeyModifiers mods = ModifiersOf(field[1]);
      if (mods.ctrl && (code == 'c' || code == '\\')) {
        if (event != 3) events.push_back({KeyEvent::kEnd});
        return end + 1;
      }
      if (code < 1 || code > 127) return end + 1;  // modifiers and keys a PC lacks
      char c = static_cast<char>(code == 127 ? 8 : code);
      uint8_t make = pc::ScanCodeFor(c);
      if (make == 0 && c == 8) make = 0x0E;
      if (make == 0 && c == 9) make = 0x0F;
      if (make == 0) return end + 1;
      // The protocol names the key by its unshifted character.
      key = {KeyEvent::kPress, make, pc::KeyCharacter(make, false, mods), true};
      break;
    }
    default: return end + 1;
  }
  if (final != 'u') key.character = pc::KeyCharacter(key.make, true, ModifiersOf(field[1]));
  // Only the kitty protocol sends an event field; with it releases come.
  const bool kitty = params.find(':') != std::string_view::npos || final == 'u';
  key.with_release = kitty;
  if (event == 3) key.kind = KeyEvent::kRelease;
  events.push_back(key);
  return end + 1;
}

void KeyReader::Feed(std::string_view bytes, std::vector<KeyEvent>& events) {
  std::string joined(partial_.begin(), partial_.end());
  joined.append(bytes);
  partial_.clear();
  std::string_view s = joined;
  while (!s.empty()) {
    const uint8_t c = static_cast<uint8_t>(s[0]);
    if (c != 27) {
      Character(c, events);
      s.remove_prefix(1);
      continue;
    }
    if (s.size() == 1) {
      // A lone Esc at the end of a read is the key: a terminal sends a
      // sequence in one write.
      Character(27, events);
      break;
    }
    const std::size_t used = ParseEscape(s, events);
    if (used == 0) {
      // An unfinished sequence longer than any key's is noise: dropped.
      if (s.size() < 64) partial_.assign(s.begin(), s.end());
      break;
    }
    s.remove_prefix(used);
  }
}

}  // namespace termhost

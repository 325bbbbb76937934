// The PC keyboard's scan code set 1 for a US layout: the make codes and the
// characters the BIOS puts into its buffer for them.
#include <cctype>

#include "pc/host.h"

namespace pc {
namespace {

// Characters by make code 00h to 39h, unshifted and shifted.
constexpr char kPlain[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr int kKeys = sizeof kPlain - 1;
static_assert(sizeof kPlain == sizeof kShifted && kKeys == 0x3A);
static_assert(kPlain[kScanEsc] == kKeyEsc);

// The numeric keypad's characters by make code 47h to 53h with Num Lock on;
// "-" and "+" type whatever the lock.
constexpr uint8_t kKeypadFirst = 0x47, kKeypadLast = 0x53;
constexpr char kKeypadDigits[] = "789-456+1230.";
static_assert(sizeof kKeypadDigits - 1 == kKeypadLast - kKeypadFirst + 1);

constexpr uint8_t kMakeEnter = 0x1C, kMakeSlash = 0x35, kMakeKeypadStar = 0x37;

// The character of a main-block key, with Shift or Caps Lock as given.
uint8_t MainBlockCharacter(uint8_t make, bool shift, bool caps_lock) {
  if (make >= kKeys) return 0;
  const bool letter = std::isalpha(static_cast<unsigned char>(kPlain[make])) != 0;
  // Caps Lock shifts the letters only, and Shift undoes it.
  const bool shifted = letter ? (shift != caps_lock) : shift;
  return static_cast<uint8_t>(shifted ? kShifted[make] : kPlain[make]);
}

// The character of a main-block key with Ctrl held, as the BIOS stores it:
// the control codes (Ctrl+A = 1 .. Ctrl+Z = 26, Ctrl+[ = 27, Ctrl+\ = 28,
// Ctrl+] = 29, Ctrl+6 = 30, Ctrl+- = 31), Esc 27, Enter 10, Backspace 127,
// Space 32; 0 for a key that types none with Ctrl.
uint8_t ControlCharacter(uint8_t make) {
  if (make >= kKeys) return 0;
  const char plain = kPlain[make];
  if (plain >= 'a' && plain <= 'z') return static_cast<uint8_t>(plain - 'a' + 1);
  switch (plain) {
    case '[': return 0x1B;
    case '\\': return 0x1C;
    case ']': return 0x1D;
    case '6': return 0x1E;  // Ctrl+^
    case '-': return 0x1F;  // Ctrl+_
    case '\r': return 0x0A;
    case '\b': return 0x7F;
    case kKeyEsc: return kKeyEsc;
    case ' ': return ' ';
    default: return 0;  // Ctrl+2 gives only its scan code; the rest nothing
  }
}

}  // namespace

uint8_t ScanCodeFor(char character) {
  if (character == 0) return 0;
  for (int scan = 1; scan < kKeys; ++scan) {
    if (kPlain[scan] == character || kShifted[scan] == character) return static_cast<uint8_t>(scan);
  }
  return 0;
}

uint8_t KeyCharacter(uint8_t make, bool extended, const KeyModifiers& held) {
  // The keypad's Enter, "/" and "*" type the same with or without Shift.
  const bool keypad = extended ? (make == kMakeEnter || make == kMakeSlash) : make == kMakeKeypadStar;
  // The other E0h keys (the grey keys) share make codes with the keypad's
  // but type nothing.
  if (make == 0 || (extended && !keypad)) return 0;
  // With Alt held the BIOS stores only the scan code, with character 0.
  if (held.alt) return 0;
  // With Ctrl it stores a control code or nothing, whatever Shift, Caps Lock
  // and Num Lock say (the keypad's Ctrl combinations are scan codes only).
  if (held.ctrl) return ControlCharacter(make);
  if (make >= kKeypadFirst && make <= kKeypadLast) {
    const char c = kKeypadDigits[make - kKeypadFirst];
    return held.num_lock || c == '-' || c == '+' ? static_cast<uint8_t>(c) : 0;
  }
  return MainBlockCharacter(make, held.shift && !keypad, held.caps_lock);
}

}  // namespace pc

#include "platform/scancodes.h"

#include <cctype>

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

}  // namespace

uint8_t ScanCodeFor(char character) {
  if (character == 0) return 0;
  for (int scan = 1; scan < kKeys; ++scan) {
    if (kPlain[scan] == character || kShifted[scan] == character) return static_cast<uint8_t>(scan);
  }
  return 0;
}

uint8_t CharacterFor(uint8_t scan, bool shift, bool caps_lock) {
  if (scan >= kKeys) return 0;
  const bool letter = std::isalpha(static_cast<unsigned char>(kPlain[scan])) != 0;
  // Caps Lock shifts the letters only, and Shift undoes it.
  const bool shifted = letter ? (shift != caps_lock) : shift;
  return static_cast<uint8_t>(shifted ? kShifted[scan] : kPlain[scan]);
}

}  // namespace pc

// The PC keyboard's scan code set 1 for a US layout: the make codes and the
// characters the BIOS puts into its buffer for them.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanBackspace = 0x0E;
inline constexpr uint8_t kScanTab = 0x0F;
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanSpace = 0x39;

// The make code of the key that types this character without or with Shift
// (a, A, 1, !, ...); 0 when no key of the main block types it.
uint8_t ScanCodeFor(char character);
// The character a key types, with Shift or Caps Lock as given; 0 for none.
uint8_t CharacterFor(uint8_t scan, bool shift, bool caps_lock);

}  // namespace pc

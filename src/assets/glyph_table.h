// The character-to-glyph table of the 8 x 8 font, usable at compile time so
// that the text generators check their texts against the very table the show
// draws with.
#pragma once

#include <cstdint>

#include "assets/font.h"

namespace assets {

// Glyph number 1 to 56 for a code page 437 character. No code matches more
// than one case, so their order does not matter; every code not listed
// (line ends included) draws as the space, glyph 56.
constexpr int16_t GlyphForCharacter(uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<int16_t>(c - 47);
  if (c >= 'A' && c <= 'Z') return static_cast<int16_t>(c - 54);
  if (c >= 'a' && c <= 'z') return static_cast<int16_t>(c - 86);
  switch (c) {
    case 143:
    case 134: return 37;  // Å å
    case 142:
    case 132: return 38;  // Ä ä
    case 153:
    case 148: return 39;  // Ö ö
    case '!': return 40;
    case '"': return 41;
    case '%': return 42;
    case '&': return 43;
    case '/': return 44;
    case '(': return 45;
    case ')': return 46;
    case '=': return 47;
    case '?': return 48;
    case ',': return 49;
    case '.': return 50;
    case '_': return 51;
    case '\'': return 52;
    case '-': return 53;
    case '+': return 54;
    case '*': return 55;
    default: return kSpaceGlyph;
  }
}

}  // namespace assets

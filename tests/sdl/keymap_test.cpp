// The window's key map: SDL's physical keys as a PC keyboard's scan codes
// and BIOS characters, and the keys the window keeps for itself.
#include <gtest/gtest.h>

#include "hosts/sdl/keymap.h"
#include "pc/host.h"

namespace {

TEST(Keymap, PhysicalKeysGiveSetOneCodesAndBiosCharacters) {
  struct Case {
    SDL_Scancode key;
    uint16_t mods;
    uint8_t scan, character;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0, 0x01, 27},
      {SDL_SCANCODE_RETURN, 0, 0x1C, 13},
      {SDL_SCANCODE_SPACE, 0, 0x39, 32},
      {SDL_SCANCODE_BACKSPACE, 0, 0x0E, 8},
      {SDL_SCANCODE_TAB, 0, 0x0F, 9},
      {SDL_SCANCODE_A, 0, 0x1E, 'a'},
      {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E, 'A'},
      {SDL_SCANCODE_A, KMOD_CAPS, 0x1E, 'A'},
      {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E, 'a'},
      {SDL_SCANCODE_Z, 0, 0x2C, 'z'},
      {SDL_SCANCODE_Q, 0, 0x10, 'q'},
      {SDL_SCANCODE_1, 0, 0x02, '1'},
      {SDL_SCANCODE_1, KMOD_SHIFT, 0x02, '!'},
      {SDL_SCANCODE_1, KMOD_CAPS, 0x02, '1'},  // Caps Lock shifts letters only
      {SDL_SCANCODE_0, 0, 0x0B, '0'},
      {SDL_SCANCODE_MINUS, 0, 0x0C, '-'},
      {SDL_SCANCODE_EQUALS, KMOD_SHIFT, 0x0D, '+'},
      {SDL_SCANCODE_SEMICOLON, KMOD_SHIFT, 0x27, ':'},
      {SDL_SCANCODE_APOSTROPHE, 0, 0x28, '\''},
      {SDL_SCANCODE_COMMA, 0, 0x33, ','},
      {SDL_SCANCODE_PERIOD, 0, 0x34, '.'},
      {SDL_SCANCODE_SLASH, KMOD_SHIFT, 0x35, '?'},
      {SDL_SCANCODE_GRAVE, 0, 0x29, '`'},
      {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E, 3},  // Ctrl+C in the window is a key, not a signal
      // Ctrl types the BIOS's control codes, whatever Shift and Caps Lock say.
      {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E, 1},
      {SDL_SCANCODE_Z, KMOD_RCTRL, 0x2C, 26},
      {SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LSHIFT, 0x1E, 1},
      {SDL_SCANCODE_A, KMOD_LCTRL | KMOD_CAPS, 0x1E, 1},
      {SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 0x1A, 27},  // Ctrl+[ is Esc
      {SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, 0x2B, 28},
      {SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, 0x1B, 29},
      {SDL_SCANCODE_6, KMOD_LCTRL | KMOD_LSHIFT, 0x07, 30},
      {SDL_SCANCODE_MINUS, KMOD_LCTRL, 0x0C, 31},
      {SDL_SCANCODE_ESCAPE, KMOD_LCTRL, 0x01, 27},
      {SDL_SCANCODE_RETURN, KMOD_LCTRL, 0x1C, 10},
      {SDL_SCANCODE_KP_ENTER, KMOD_LCTRL, 0x1C, 10},
      {SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, 0x0E, 127},
      {SDL_SCANCODE_SPACE, KMOD_LCTRL, 0x39, 32},
      {SDL_SCANCODE_1, KMOD_LCTRL, 0x02, 0},
      {SDL_SCANCODE_2, KMOD_LCTRL, 0x03, 0},
      {SDL_SCANCODE_SEMICOLON, KMOD_LCTRL, 0x27, 0},
      {SDL_SCANCODE_KP_7, KMOD_LCTRL | KMOD_NUM, 0x47, 0},
      {SDL_SCANCODE_X, KMOD_LALT, 0x2D, 0},  // Alt: scan code only
      {SDL_SCANCODE_LSHIFT, 0, 0x2A, 0},
      {SDL_SCANCODE_LALT, 0, 0x38, 0},
      {SDL_SCANCODE_F1, 0, 0x3B, 0},
      {SDL_SCANCODE_F12, 0, 0x58, 0},
      {SDL_SCANCODE_KP_ENTER, 0, 0x1C, 13},
      {SDL_SCANCODE_KP_7, KMOD_NUM, 0x47, '7'},
      {SDL_SCANCODE_KP_7, 0, 0x47, 0},
      {SDL_SCANCODE_KP_MINUS, 0, 0x4A, '-'},
      {SDL_SCANCODE_UP, 0, 0x48, 0},  // grey key: no keypad digit
      {SDL_SCANCODE_UP, KMOD_NUM, 0x48, 0},
      {SDL_SCANCODE_AUDIOPLAY, 0, 0, 0},  // no such key on a PC keyboard
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdlhost::ScanCodeOf(c.key), c.scan) << "key " << int(c.key);
    EXPECT_EQ(sdlhost::CharacterOf(c.key, c.mods), c.character) << "key " << int(c.key) << " mods " << c.mods;
  }
}

TEST(Keymap, AltEnterAndF11AreTheWindowsOwn) {
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_F11, 0));
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_RETURN, KMOD_LALT));
  EXPECT_TRUE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_RETURN, 0));
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_RETURN, KMOD_CTRL));
  EXPECT_FALSE(sdlhost::IsFullscreenToggle(SDL_SCANCODE_F10, 0));
}

}  // namespace

// The PC keyboard behind SDL's physical keys: the make code of scan code
// set 1 that port 60h shows, and the character the BIOS puts into its buffer.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

namespace sdlhost {

// The set-1 make code of a physical key; 0 for a key the PC keyboard lacks.
uint8_t ScanCodeOf(SDL_Scancode key);

// The character code the BIOS stores for the key with these modifiers held
// (SDL's KMOD_ bits; US layout); 0 for a key that types none.
uint8_t CharacterOf(SDL_Scancode key, uint16_t modifiers);

// Alt+Enter and F11 switch the window to desktop fullscreen and back; the
// show never sees them.
bool IsFullscreenToggle(SDL_Scancode key, uint16_t modifiers);

}  // namespace sdlhost

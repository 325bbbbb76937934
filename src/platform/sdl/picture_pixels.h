// A snapshot of display memory and DAC turned into the colours a VGA
// monitor shows, as 32-bit ARGB pixels (SDL_PIXELFORMAT_ARGB8888).
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace sdlhost {

// The 256 colours of the DAC, each 6-bit component widened by pc::DacTo8Bit.
void PaletteToArgb(const uint8_t (&dac)[768], uint32_t (&palette)[256]);

// One row of 320 colour-register indices.
void RowToArgb(const uint8_t* indices, const uint32_t (&palette)[256], uint32_t* out);

// All 64000 pixels of the picture, row after row, 320 a row.
void PictureToArgb(const pc::Picture& picture, uint32_t* out);

}  // namespace sdlhost

// Writes a 320 x 200 picture with 256 colours as a standard PCX file: the
// 128-byte header, the run-length coded scan lines, the byte 0Ch and the
// 768-byte palette. Common image tools open it as they open any PCX file.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/pc.h"

namespace pcx {

inline constexpr int kWidth = pc::kScreenWidth;
inline constexpr int kHeight = pc::kScreenHeight;

// pixels: 64000 colour indices, row after row; palette: 256 x red, green,
// blue, 8 bits each.
std::vector<uint8_t> EncodeShowPicture(const uint8_t* pixels, const uint8_t* palette);

}  // namespace pcx

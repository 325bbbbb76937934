// Little-endian fields for the on-disk structures, so that their layout does
// not depend on the host's byte order or alignment.
#pragma once

#include <cstdint>

namespace assets {

struct Le16 {
  uint8_t bytes[2];
  constexpr uint16_t get() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  constexpr void set(uint16_t v) {
    bytes[0] = static_cast<uint8_t>(v);
    bytes[1] = static_cast<uint8_t>(v >> 8);
  }
};
static_assert(sizeof(Le16) == 2);

struct Le32 {
  uint8_t bytes[4];
  constexpr int32_t get() const {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
  }
  constexpr void set(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
  }
};
static_assert(sizeof(Le32) == 4);

}  // namespace assets

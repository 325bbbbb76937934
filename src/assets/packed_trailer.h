// The trailer behind pictures appended to the program's own file. Shared by
// the show's reader and the packer that writes it, so both agree to the byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "assets/little_endian.h"
#include "assets/packed_data.h"

namespace assets {

inline constexpr std::string_view kPackerSignature = "(c) Quarnoth 1995 The Quarnoth File Packer";
static_assert(kPackerSignature.size() == 42);

// The last 144 bytes of a packed program file.
struct PackedTrailer {
  uint8_t unused;              // never read; the packer writes 0
  Le32 offsets[kPackedSlots];  // slot k at [k - 1]: where picture k begins
  uint8_t signature_length;    // 42: a length-prefixed string follows
  char signature[kPackerSignature.size()];
};
static_assert(sizeof(PackedTrailer) == 144);

// The build gives the shipped program a second copy of its packed data, in an
// allocated section of this name: the pictures and a trailer whose slots
// count from the section's first byte. Every strip keeps it, while the
// trailer at the file's end goes with the first section strip drops.
#define DRAMOR_PACKED_SECTION ".dramor.packed"
inline constexpr std::string_view kPackedSectionName = DRAMOR_PACKED_SECTION;

// At most 24 pictures: the slot after the last picture holds its end.
inline constexpr int kMaxPackedPictures = kPackedSlots - 1;

// The one test of packed mode: the length byte and every character of the
// signature must match; anything else means plain files.
constexpr bool HasPackerSignature(const PackedTrailer& t) {
  if (t.signature_length != kPackerSignature.size()) return false;
  for (std::size_t i = 0; i < kPackerSignature.size(); ++i)
    if (t.signature[i] != kPackerSignature[i]) return false;
  return true;
}

}  // namespace assets

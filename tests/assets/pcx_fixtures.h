// Small PCX files and packed program files for the loader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets_test {

// A palette whose entry i is (i, 255 - i, i ^ 0x5A) shifted by `salt`.
std::vector<uint8_t> TestPalette(uint8_t salt);

// A PCX file: a 128-byte header filled with `header_fill` (the loader must
// skip it, whatever it holds), the encoded pixel bytes, 0Ch, the palette.
std::vector<uint8_t> PcxFile(const std::vector<uint8_t>& encoded, const std::vector<uint8_t>& palette,
                             uint8_t header_fill = 0xC7);

// Run-length code for a whole page: 64000 pixels, runs within rows.
std::vector<uint8_t> EncodePage(const std::vector<uint8_t>& page);

// A page of 64000 pixels in a pattern that needs runs, single bytes and
// values of 192 and more.
std::vector<uint8_t> PatternPage(uint8_t salt);

// The 144-byte trailer with these slots (slot 1 first; the rest 0), the
// signature and its length byte as given.
std::vector<uint8_t> Trailer(const std::vector<int32_t>& slots, int length_byte = 42,
                             const std::string& signature = "(c) Quarnoth 1995 The Quarnoth File Packer");

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes);

}  // namespace assets_test

// PNG files of pictures: 8-bit RGB (the recorder's frames) and 8-bit indexed
// with a palette (the window's screenshots, which keep the colour register
// indices exactly).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png {

// width x height bytes per channel, row after row: 3 (red, green, blue) a
// pixel for Rgb, 1 (an index into palette, 3 bytes an entry) for Indexed.
std::vector<uint8_t> EncodeRgb(const uint8_t* rgb, int width, int height);
std::vector<uint8_t> EncodeIndexed(const uint8_t* indices, int width, int height,
                                   const std::vector<uint8_t>& palette);

// Writes the bytes to path; false when the file cannot be made or written.
// exclusive: fail rather than replace a file of that name (errno EEXIST),
// and remove the file again when the write fails.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, bool exclusive = false);

}  // namespace png

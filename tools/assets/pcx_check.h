// What the show's picture loader can read whole, checked by the tools that
// write or pack pictures, so that none of them hands the show a picture it
// would show only in part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pcx {

// Why the show could not read this PCX file whole; "" when it can: a 320 x 200
// picture with one 8-bit plane, a 256-colour palette at its end (0Ch and 768
// bytes), and pixel data that give all 64000 pixels within the 65535 bytes
// the show reads of them.
std::string ShowPictureProblem(const std::vector<uint8_t>& file);

}  // namespace pcx

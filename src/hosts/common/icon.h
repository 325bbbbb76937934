// The program's icon at the small sizes of a panel or a title bar (16 to 32
// pixels), drawn for its size: a ringed planet on the night sky in a few flat
// colours, each pixel a decision, where a shrunk picture would be a blur.
// The installed icons of these sizes and the window's own are this drawing.
#pragma once

#include <cstdint>
#include <vector>

namespace hostcommon {

inline constexpr int kSmallIconLargest = 32;

// size x size pixels (8 to 64), 3 bytes each (red, green, blue), row after
// row.
std::vector<uint8_t> DrawIcon(int size);

}  // namespace hostcommon

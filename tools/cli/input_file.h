// A tool's input file, read whole within a bound of the tool's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Reads all of path into bytes, at most max_bytes of it. Returns "" on
// success, else why not, for "cannot read PATH: WHY": the system's reason
// when it cannot be opened or read, "it is a folder" or "it is a device"
// for those (refused before they are opened, so that reading one never
// waits or runs on), and "it is larger than N bytes" past the bound (a
// pipe included).
std::string ReadInput(const std::string& path, std::size_t max_bytes, std::vector<uint8_t>& bytes);

}  // namespace cli

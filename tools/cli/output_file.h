// A tool's output file written whole or not at all; "-" is standard output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Writes bytes to path: into a temporary file in the same folder, given
// `mode` less the user's umask and renamed over path once complete, so that
// a failed run leaves neither half a file nor the temporary behind, and a
// file that had the name stays as it was. "-" writes the bytes to standard
// output. A path that is one of `inputs` (by another name or a link too) is
// refused ("it is the input NAME") and left as it is. Returns "" on
// success, else the reason.
std::string WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode,
                        const std::vector<std::string>& inputs);

}  // namespace cli

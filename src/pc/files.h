// Where the show's data files are found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The current directory, then the executable's folder, then the installed
// data folder; in each, a name that does not exist as spelled is matched
// without regard to case ("intro.GDM" finds intro.gdm), the first such name
// in byte order winning. Only regular files count: a dangling link, a folder
// or a pipe of that name is passed over, and named (so that its open fails
// as DOS would fail it) only when no folder holds a regular file. The full
// path, or nothing when no folder holds the name at all.
std::optional<std::string> FindDataFile(std::string_view name);

// DOS error codes for a failed open or read, from the system's errno.
inline constexpr int kFileNotFound = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;

}  // namespace pc

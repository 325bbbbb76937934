// The file model's DOS error codes; where a data file is found (FindDataFile) is in host.h.
#pragma once

#include "pc/host.h"

namespace pc {

// DOS error codes for a failed open or read, from the system's errno.
inline constexpr int kFileNotFound = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;

}  // namespace pc

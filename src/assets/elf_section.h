// Where a named section's bytes lie in an ELF program file, read through the
// PC's file access. The program's packed pictures keep a copy in a section of
// their own, since every strip keeps a loaded section and drops what follows
// the file's last one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/pc.h"

namespace assets {

struct FileSpan {
  int64_t offset;
  int64_t size;
};

// The section of that name with contents in the file (little-endian ELF,
// 32 or 64 bits), or nothing: not ELF, no such section, or headers that
// point outside the file. Reads only within the file; never stops the program.
std::optional<FileSpan> FindElfSection(pc::File& file, std::string_view name);

}  // namespace assets

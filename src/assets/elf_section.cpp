/*
 * Finds a section by name: the file header gives the class, the class gives the field layout, and
 * the layout leads to the section table and the names section. Positions and sizes are checked
 * against the file's size first. A bad file header ends the search, while a bad section entry is
 * only skipped. The search moves the file's position, so a caller must seek before its next read.
 */
#include "assets/elf_section.h"

#include <array>
#include <cstring>

namespace assets {

namespace {

uint64_t Field(const uint8_t* at, int bytes) {
  uint64_t v = 0;
  // The highest byte goes in first: the bytes 34 12 give 0x12, then 0x1234.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | at[i];
  return v;
}

// The header fields that locate the section table, for each file class.
struct Layout {
  int word;  // 4 or 8: the size of an address or file offset
  int shoff_at, shentsize_at, shnum_at, shstrndx_at;
  int header_bytes;  // one section header
  // These count from the start of a section header, the four positions above from the file's
  // start.
  int name_at, type_at, offset_at, size_at;
};
constexpr Layout kElf32 = {4, 32, 46, 48, 50, 40, 0, 4, 16, 20};
constexpr Layout kElf64 = {8, 40, 58, 60, 62, 64, 0, 4, 24, 32};
constexpr uint32_t kNoBits = 8;  // SHT_NOBITS: a section with no bytes in the file

bool ReadAt(pc::File& file, int64_t at, uint8_t* buffer, std::size_t n) {
  if (at < 0) return false;
  file.Seek(at);
  return file.Read(buffer, n) == n;
}

struct Section {
  uint32_t name;
  uint32_t type;
  int64_t offset, size;
};

}  // namespace

std::optional<FileSpan> FindElfSection(pc::File& file, std::string_view name) {
  const int64_t file_size = file.Size();
  std::array<uint8_t, 64> header;
  if (!ReadAt(file, 0, header.data(), header.size())) return std::nullopt;
  // The literal is split because a hex escape would take the E as one more digit.
  if (std::memcmp(header.data(),
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      header[5] != 1)
    return std::nullopt;
  const Layout* layout = header[4] == 1 ? &kElf32 : header[4] == 2 ? &kElf64 : nullptr;
  if (layout == nullptr) return std::nullopt;
  const uint64_t table = Field(&header[layout->shoff_at], layout->word);
  const uint64_t entry = Field(&header[layout->shentsize_at], 2);
  const uint64_t count = Field(&header[layout->shnum_at], 2);
  const uint64_t names_index = Field(&header[layout->shstrndx_at], 2);
  // Entries may be longer than the known header, as the table is stepped by their stated size. A
  // count of 0 fails here too.
  if (entry < static_cast<uint64_t>(layout->header_bytes) || names_index >= count) return std::nullopt;
  // Testing the table's start first keeps the subtraction from wrapping; two 16-bit factors cannot
  // overflow the product.
  if (table > static_cast<uint64_t>(file_size) || count * entry > static_cast<uint64_t>(file_size) - table)
    return std::nullopt;

  const auto section = [&](uint64_t index) -> std::optional<Section> {
    std::array<uint8_t, 64> raw;
    if (!ReadAt(file, static_cast<int64_t>(table + index * entry), raw.data(),
                static_cast<std::size_t>(layout->header_bytes)))
      return std::nullopt;
    const uint64_t offset = Field(&raw[layout->offset_at], layout->word);
    const uint64_t size = Field(&raw[layout->size_at], layout->word);
    // Comparing with what remains after the offset avoids a sum that could wrap past 64 bits.
    if (offset > static_cast<uint64_t>(file_size) || size > static_cast<uint64_t>(file_size) - offset)
      return std::nullopt;
    return Section{static_cast<uint32_t>(Field(&raw[layout->name_at], 4)),
                   static_cast<uint32_t>(Field(&raw[layout->type_at], 4)), static_cast<int64_t>(offset),
                   static_cast<int64_t>(size)};
  };
  const std::optional<Section> names = section(names_index);
  if (!names || names->type == kNoBits) return std::nullopt;

  // A section's name is a NUL-ended string in the names section.
  std::array<uint8_t, 256> seen;
  if (name.size() + 1 > seen.size()) return std::nullopt;
  // Entry 0 is ELF's reserved null section.
  for (uint64_t i = 1; i < count; ++i) {
    const std::optional<Section> s = section(i);
    // The name and its NUL must fit before the names section ends: at 90 of 100 bytes, 9
    // characters fit and 10 do not.
    if (!s || s->type == kNoBits || s->name >= static_cast<uint64_t>(names->size) ||
        name.size() + 1 > static_cast<uint64_t>(names->size) - s->name)
      continue;
    if (!ReadAt(file, names->offset + s->name, seen.data(), name.size() + 1)) continue;
    // Requiring the NUL stops a longer name that merely begins the same from matching. The first
    // match wins.
    if (std::memcmp(seen.data(), name.data(), name.size()) == 0 && seen[name.size()] == 0)
      return FileSpan{s->offset, s->size};
  }
  return std::nullopt;
}

}  // namespace assets

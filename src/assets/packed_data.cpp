#include "assets/packed_data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "assets/elf_section.h"
#include "assets/packed_trailer.h"
#include "assets/pcx_format.h"
#include "pc/pc.h"

namespace assets {

PackedDirectory PackedData = {};

namespace {

constexpr std::string_view kLoadPlace = "LoadPcxImage";

std::string PackedName(int k) {
  const uint8_t* entry = PackedData.PackedNames[k - 1];
  const std::size_t length = std::min<std::size_t>(entry[0], kPackedNameChars);
  return std::string(reinterpret_cast<const char*>(entry + 1), length);
}

// The palette's 8-bit values go to the 6-bit colour registers at once, with
// no retrace wait, before any pixel is decoded.
void LoadPalette(pc::File& file, int64_t position) {
  uint8_t palette[kPcxPaletteBytes];
  file.Seek(position);
  file.ReadExactly(palette, sizeof palette);
  for (int i = 0; i < 256; ++i)
    screen::SetDacColor(static_cast<uint8_t>(i), palette[3 * i] >> 2, palette[3 * i + 1] >> 2,
                        palette[3 * i + 2] >> 2);
}

std::vector<uint8_t> TakeReadBuffer() {
  try {
    return std::vector<uint8_t>(kPcxReadBytes);
  } catch (const std::bad_alloc&) {
    // The run-time library's heap overflow stop.
    pc::RunError(203, kLoadPlace);
  }
}

// A stripped program has lost the trailer at its end but keeps the copy in
// its own section; the slots there count from the section's start, and the
// pictures are then read from the program's file as from a packed one.
void OpenPackedCopy(pc::File& file) {
  const std::optional<FileSpan> copy = FindElfSection(file, kPackedSectionName);
  if (!copy || copy->size < static_cast<int64_t>(sizeof(PackedTrailer))) return;
  PackedTrailer trailer;
  file.Seek(copy->offset + copy->size - static_cast<int64_t>(sizeof trailer));
  if (file.Read(reinterpret_cast<uint8_t*>(&trailer), sizeof trailer) != sizeof trailer) return;
  if (!HasPackerSignature(trailer)) return;
  int32_t offsets[kPackedSlots];
  for (int k = 0; k < kPackedSlots; ++k) {
    const int64_t at = copy->offset + trailer.offsets[k].get();
    if (at < 0 || at > INT32_MAX) return;
    offsets[k] = static_cast<int32_t>(at);
  }
  std::memcpy(PackedData.PackedOffsets, offsets, sizeof offsets);
  PackedData.PackedFound = true;
}

}  // namespace

void SetPackedName(int k, const char* name) {
  if (k < 1 || k > kPackedSlots) return;
  uint8_t* entry = PackedData.PackedNames[k - 1];
  const std::size_t length = std::min<std::size_t>(std::strlen(name), kPackedNameChars);
  std::memset(entry, 0, 1 + kPackedNameChars);
  entry[0] = static_cast<uint8_t>(length);
  std::memcpy(entry + 1, name, length);
}

void OpenPackedData() {
  PackedData.PackedCount = 0;
  std::memset(PackedData.PackedNames, 0, sizeof PackedData.PackedNames);
  pc::File file = pc::File::OpenProgram("OpenPackedData");
  const int64_t size = file.Size();
  PackedData.PackedFound = false;
  // A file too short to hold the trailer cannot be packed; it is taken as a
  // plain program, like any file whose signature differs.
  if (size >= static_cast<int64_t>(sizeof(PackedTrailer))) {
    PackedTrailer trailer;
    file.Seek(size - static_cast<int64_t>(sizeof trailer));
    file.ReadExactly(reinterpret_cast<uint8_t*>(&trailer), sizeof trailer);
    if (HasPackerSignature(trailer)) {
      for (int k = 0; k < kPackedSlots; ++k) PackedData.PackedOffsets[k] = trailer.offsets[k].get();
      PackedData.PackedFound = true;
    }
  }
  if (!PackedData.PackedFound) OpenPackedCopy(file);
  file.Close();
}

std::size_t DecodePcxPixels(const uint8_t* data, std::size_t size, screen::ScreenPage page) {
  static_assert(kPcxPixels == screen::kPageBytes);
  // A run is written as one block fill.
  const auto fill = [page](std::size_t at, uint8_t value, std::size_t count) {
    std::memset(page + at, value, count);
  };
  return ReadPcxRuns(data, size, fill).pixels;
}

void LoadPcxImage(int16_t index, screen::ScreenPage page, bool setPalette) {
  if (index > PackedData.PackedCount) return;
  // No caller passes an index below 1. Past the directory's end there is no
  // name (plain files) or no end slot (packed): such an index is ignored as
  // one above PackedCount is.
  const int last = PackedData.PackedFound ? kMaxPackedPictures : kPackedSlots;
  if (index < 1 || index > last) return;

  int64_t pixels_at;
  pc::File file = [&] {
    if (PackedData.PackedFound) return pc::File::OpenProgram(kLoadPlace);
    return pc::File::OpenData(PackedName(index), kLoadPlace);
  }();
  if (PackedData.PackedFound) {
    // The palette is the 768 bytes just before the next picture's start,
    // whatever lies there.
    if (setPalette)
      LoadPalette(file, static_cast<int64_t>(PackedData.PackedOffsets[index]) - kPcxPaletteBytes);
    pixels_at = static_cast<int64_t>(PackedData.PackedOffsets[index - 1]) + kPcxHeaderBytes;
  } else {
    if (setPalette) LoadPalette(file, file.Size() - kPcxPaletteBytes);
    pixels_at = kPcxHeaderBytes;
  }
  file.Seek(pixels_at);
  std::vector<uint8_t> buffer = TakeReadBuffer();
  // A shorter read at the end of the file is fine: decoding stops at the
  // bytes actually read, and a page they do not fill keeps its other pixels.
  const std::size_t got = file.Read(buffer.data(), buffer.size());
  DecodePcxPixels(buffer.data(), got, page);
  file.Close();
}

}  // namespace assets

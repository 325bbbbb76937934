/*
 * Tests a PCX file in memory step by step, from size and header to a trial read of its runs, and
 * returns the first problem found.
 */
#include "pcx_check.h"

#include <cstring>

#include "assets/pcx_format.h"

namespace pcx {

std::string ShowPictureProblem(const std::vector<uint8_t>& file) {
  using namespace assets;
  constexpr std::size_t kTail = 1 + kPcxPaletteBytes;  // the marker and the palette
  // Must come first: below 128 + 769 = 897 bytes, the unsigned length passed to ReadPcxRuns would
  // wrap.
  if (file.size() < kPcxHeaderBytes + kTail) return "too short for a PCX picture";
  PcxHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  if (!IsShowPicture(header)) return "not a 320 x 200 PCX picture with one 8-bit plane";
  if (file[file.size() - kTail] != kPcxPaletteMarker)
    return "no 256-colour palette at its end (the byte 0Ch and 768 bytes of colours)";
  // The callback drops the pixels, as only the totals matter; the length leaves out the tail, so
  // palette bytes never pass for runs.
  const PcxRunsRead read = ReadPcxRuns(file.data() + kPcxHeaderBytes, file.size() - kPcxHeaderBytes - kTail,
                                       [](std::size_t, uint8_t, std::size_t) {});
  if (read.pixels < kPcxPixels)
    return "its pixel data end after " + std::to_string(read.pixels) + " of the " +
           std::to_string(kPcxPixels) + " pixels";
  if (read.bytes > kPcxReadBytes)
    return "its pixel data take " + std::to_string(read.bytes) + " bytes, more than the " +
           std::to_string(kPcxReadBytes) + " that the show reads";
  return "";
}

}  // namespace pcx

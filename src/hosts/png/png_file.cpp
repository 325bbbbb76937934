/*
 * Builds a PNG image in memory and puts finished bytes on disk. Both public encoders go through
 * Encode, which packs the rows into one zlib stream and wraps it in chunks. A failed compression
 * comes back as an empty vector, and WriteFile refuses an empty vector, so a caller can pass the
 * result straight on and check once.
 */
#include "hosts/png/png_file.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include "os/files.h"

namespace png {
namespace {

// Most significant byte first, as PNG stores its integers: 640 goes out as 00 00 02 80.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers the type and data but not the
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// colour_type 2 (RGB) or 3 (indexed); bytes_per_pixel 3 or 1.
std::vector<uint8_t> Encode(const uint8_t* pixels, int width, int height, int bytes_per_pixel,
                            uint8_t colour_type, const std::vector<uint8_t>* palette) {
  const std::size_t row = static_cast<std::size_t>(width) * bytes_per_pixel;
  std::vector<uint8_t> raw;
  // Each row carries one filter byte ahead of its pixels: 320 x 200 in RGB takes 200 * 961 =
  // 192200 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (row + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels + y * row, pixels + (y + 1) * row);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return {};
  // compress2 has replaced the worst-case bound in packed_size with the length used; the unused
  // tail must not reach IDAT.
  packed.resize(packed_size);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, colour_type, 0, 0, 0});  // 8 bits, deflate, no filter, no interlace
  Chunk(out, "IHDR", header);
  // The palette has to come before the image data.
  if (palette) Chunk(out, "PLTE", *palette);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeRgb(const uint8_t* rgb, int width, int height) {
  return Encode(rgb, width, height, 3, 2, nullptr);
}

std::vector<uint8_t> EncodeIndexed(const uint8_t* indices, int width, int height,
                                   const std::vector<uint8_t>& palette) {
  return Encode(indices, width, height, 1, 3, &palette);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, bool exclusive) {
  // Refused before the open, which could otherwise truncate an existing file.
  if (bytes.empty()) return false;
  const int fd = os::OpenForWriting(path, exclusive ? os::Create::kExclusive : os::Create::kTruncate, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the next one resumes at done.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closed even after a failed write, and a close that reports an error fails the whole call.
  const bool closed = ::close(fd) == 0;
  if (done == bytes.size() && closed) return true;
  // Only a file this call made is taken away again: a name that stood for
  // something else before (a device, a pipe) is left as it is.
  if (exclusive) ::unlink(path.c_str());
  return false;
}

}  // namespace png

/*
 * Gives the window tests data to compare with: turns a generator seed back into a clock time,
 * reads numbered raw frame files, finds the longest unchanging stretch among them, and unpacks
 * indexed PNG files with zlib. LongestHold gets its frames through RawFrame, and nothing is kept
 * between calls. Failure shows in the return value, as an empty string or false.
 */
#include "show_frames.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "pc/pc.h"
#include "pc/timing.h"

namespace testing_support {
namespace {

uint32_t Be32(const std::string& b, std::size_t at) {
  return uint32_t{static_cast<uint8_t>(b[at])} << 24 | uint32_t{static_cast<uint8_t>(b[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(b[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(b[at + 3])};
}

}  // namespace

std::string StartFromSeed(uint32_t state) {
  // From the top byte down the seed holds second, hundredths, hour and minute: 0x1E320C0F is
  // 12:15:30.50, so base is 4413050 hundredths after midnight.
  const int hour = (state >> 8) & 0xFF, minute = state & 0xFF;
  const int second = state >> 24, hundredths = (state >> 16) & 0xFF;
  const int64_t base = ((hour * 60LL + minute) * 60 + second) * 100 + hundredths;
  // DOS time moves in steps of 5 or 6 hundredths: the reading hh begins a
  // little after hh itself.
  for (int64_t h = base; h < base + 12; ++h) {
    const pc::DosTime t = pc::TimeOfDayAt(h * 10000000);
    if (t.hour == hour && t.minute == minute && t.second == second && t.hundredths == hundredths) {
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", int(h / 360000), int(h / 6000 % 60),
                    int(h / 100 % 60), int(h % 100));
      return text;
    }
  }
  return "";
}

std::string RawFrame(const std::string& folder, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/%06d.raw", n);
  std::ifstream in(folder + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Hold LongestHold(const std::string& folder, int last) {
  Hold best;
  std::string run_frame;
  for (int n = 0, first = 0; n <= last; ++n) {
    const std::string frame = RawFrame(folder, n);
    // Frames A B B B C give {1, 3}; the strict comparison below keeps the earlier of two equally
    // long runs.
    if (n == 0 || frame != run_frame) first = n, run_frame = frame;
    if (n - first + 1 > best.length) best = {first, n - first + 1};
  }
  return best;
}

bool ReadIndexedPng(const std::string& file, IndexedPng& png) {
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  std::string idat;
  // A chunk is length, type, data and checksum, so the next one starts 12 + length bytes on; the
  // checksum is not compared.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Be32(file, at);
    const std::string type = file.substr(at + 4, 4), data = file.substr(at + 8, length);
    if (type == "IHDR") {
      png.width = static_cast<int>(Be32(data, 0));
      png.height = static_cast<int>(Be32(data, 4));
      if (data[8] != 8 || data[9] != 3) return false;  // 8-bit, indexed
    } else if (type == "PLTE") {
      png.palette = data;
    } else if (type == "IDAT") {
      // The pieces form one zlib stream and unpack only when joined in file order.
      idat += data;
    }
    at += 12 + length;
  }
  // One filter byte precedes each row's pixels: 320 x 200 must unpack to exactly 321 * 200 = 64200
  // bytes.
  const std::size_t row = static_cast<std::size_t>(png.width) + 1;
  std::string raw(row * static_cast<std::size_t>(png.height), '\0');
  uLongf size = raw.size();
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                 idat.size()) != Z_OK ||
      size != raw.size())
    return false;
  for (int y = 0; y < png.height; ++y) {
    if (raw[y * row] != 0) return false;  // the screenshot's rows are unfiltered
    png.pixels += raw.substr(y * row + 1, static_cast<std::size_t>(png.width));
  }
  return true;
}

}  // namespace testing_support

#include "os/files.h"

namespace os {

// Through char8_t: a narrow string alone would be read in the C library's
// code page on Windows (a folder "spår" became "spÃ¥r"); on POSIX systems
// both are the bytes as they are.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace os

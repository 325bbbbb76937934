#include <string>

#include "os/process.h"

namespace os {

std::string FindOnPath(const std::string& name, const std::string& path_list) {
  const std::string file = ProgramFileName(name);
  std::size_t start = 0;
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(PathListSeparator(), start);
    if (end == std::string::npos) end = path_list.size();
    // (Made in one expression: GCC 12 warns falsely of an overlap when "."
    // is assigned over the substring.)
    const std::string dir = end > start ? path_list.substr(start, end - start) : std::string(".");
    const std::string candidate = dir + "/" + file;
    if (Runnable(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace os

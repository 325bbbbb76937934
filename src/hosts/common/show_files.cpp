#include "hosts/common/show_files.h"

#include "pc/host.h"

namespace hostcommon {

std::vector<std::string> ShowFiles(const std::vector<std::string>& names, const std::string& program) {
  std::vector<std::string> files;
  for (const std::string& name : names) {
    if (auto path = pc::FindDataFile(name)) files.push_back(*path);
  }
  files.push_back(program.empty() ? pc::ExecutablePath() : program);
  return files;
}

}  // namespace hostcommon

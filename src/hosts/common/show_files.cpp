/*
 * Collects the paths that an output can be checked against: data files that cannot be found are
 * left out, and the program's own file comes last, so the list is never empty.
 */
#include "hosts/common/show_files.h"

#include "os/files.h"
#include "pc/host.h"

namespace hostcommon {

std::string ProgramFile(const std::string& program) {
  if (!program.empty()) return program;
  const std::string self = pc::ExecutablePath();
  return self.empty() ? os::RunningProgramFile() : self;
}

std::vector<std::string> ShowFiles(const std::vector<std::string>& names, const std::string& program) {
  std::vector<std::string> files;
  for (const std::string& name : names) {
    if (auto path = pc::FindDataFile(name)) files.push_back(*path);
  }
  files.push_back(ProgramFile(program));
  return files;
}

}  // namespace hostcommon

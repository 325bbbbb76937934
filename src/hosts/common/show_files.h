// The files a run of the show reads, which no output of a host may replace.
#pragma once

#include <string>
#include <vector>

namespace hostcommon {

// The file whose packed picture the show shows: `program`, or for "" the
// running executable, by its full path, or by the kernel's link to it
// (/proc/self/exe) when its path is longer than the system tells.
std::string ProgramFile(const std::string& program);

// Each of the show's data files (`names`, show::DataFiles()) where the show
// would find it now, and ProgramFile(program).
std::vector<std::string> ShowFiles(const std::vector<std::string>& names, const std::string& program = "");

}  // namespace hostcommon

// The files a run of the show reads, which no output of a host may replace.
#pragma once

#include <string>
#include <vector>

namespace hostcommon {

// Each of the show's data files (`names`, show::DataFiles()) where the show
// would find it now, and `program`, the file whose packed picture it shows
// ("" for the running executable).
std::vector<std::string> ShowFiles(const std::vector<std::string>& names, const std::string& program = "");

}  // namespace hostcommon

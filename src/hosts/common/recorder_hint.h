// How the no-display hint names the recorder: by a command that works from
// where the user is.
#pragma once

#include <string>

namespace hostcommon {

// The recorder's name on the PATH ("dramor-record") when the PATH finds the
// one beside the program, or none is beside it; else the one beside the
// program, by a path from the current folder ("./dramor-record",
// "build/dramor-record") when it lies below it, or by its full path.
// program_dir and cwd are absolute; path is $PATH.
std::string RecorderCommand(const std::string& program_dir, const std::string& cwd, const std::string& path);

// The same for the running program.
std::string RecorderCommand();

}  // namespace hostcommon

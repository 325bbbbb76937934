// How the no-display hint names the recorder: by a command that works from
// where the user is, and what it needs besides.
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

// "record the show instead: RECORDER --video FILE WORDS", and when the PATH
// has no ffmpeg, which the video needs, " (the video needs ffmpeg)". words
// are the show's command-line words.
std::string RecorderHint(const std::string& program_dir, const std::string& cwd, const std::string& path,
                         const std::string& words);

// The same for the running program.
std::string RecorderHint(const std::string& words);

}  // namespace hostcommon

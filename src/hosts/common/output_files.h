// What every program that writes files checks first, so that no output
// lands on a file it reads: the window's trace, the recorder's outputs and
// the tools' (dramor-pack, dramor-compose). Plain POSIX; no part of the PC.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hostcommon {

// Whether two names are one file: the same file (device and inode, so also
// through links, hard links and other spellings) when both exist, else the
// same path once made absolute with its links resolved. An empty name is no
// file.
bool SameFile(const std::string& a, const std::string& b);

// Whether an existing `path` is written in place (a pipe, a device, a
// socket) rather than replaced.
bool WrittenInPlace(const std::string& path);

// The first of `inputs` that writing `output` would overwrite; nullptr for
// none. A pipe or a device overwrites nothing.
const std::string* OverwrittenInput(const std::string& output, const std::vector<std::string>& inputs);

// `mode` less the bits the user's umask takes away: the mode of a new file
// that is made under a temporary name (mkstemp gives 0600) and renamed.
mode_t CreationMode(mode_t mode);

}  // namespace hostcommon

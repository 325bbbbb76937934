// The recorder's option values that script the show: the start time, the
// keys and the frames to capture, parsed into the virtual host's options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/virtual/virtual_host.h"

namespace record {

// Parses "HH:MM:SS.hh" into nanoseconds since midnight; false when malformed.
bool ParseStartTime(const std::string& text, int64_t& ns);
// Parses a key list ("MS:KEY" or "MS+HOLD:KEY", comma-separated).
bool ParseKeys(const std::string& text, std::vector<vhost::KeyEvent>& keys, std::string& error);
// Parses a frame list ("all", or N and FIRST-LAST, comma-separated) into the
// options' frames; false when malformed.
bool ParseFrames(const std::string& text, vhost::Options& options);

}  // namespace record

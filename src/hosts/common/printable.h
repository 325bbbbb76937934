// Text from outside (a file name, a score's line, an environment variable)
// shown on a terminal: its control bytes written out, so that none of them
// moves the cursor, clears the screen or changes the terminal's settings.
#pragma once

#include <string>
#include <string_view>

namespace hostcommon {

// `text` with every control character (C0, DEL and C1, raw or UTF-8
// encoded) and every byte that is not part of valid UTF-8 written as \xHH,
// and a backslash as \\, so that what is shown tells the bytes apart.
// Printable UTF-8 stays as it is.
std::string Printable(std::string_view text);

}  // namespace hostcommon

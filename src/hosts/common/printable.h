// Text from outside (a file name, a score's line, an environment variable)
// shown on a terminal: its control bytes written out, so that none of them
// moves the cursor, clears the screen or changes the terminal's settings.
#pragma once

#include <string>
#include <string_view>

namespace hostcommon {

// `text` with every control character (C0, DEL and C1, raw or UTF-8
// encoded) and every byte that is not part of valid UTF-8 written as \xHH;
// printable UTF-8 (a backslash too) stays as it is, so that a line made
// printable once is the same made printable again, wherever on its way to
// the terminal that happens.
std::string Printable(std::string_view text);

}  // namespace hostcommon

// Ctrl+C and SIGTERM in the terminal end the show as Esc in a wait does; a
// second one ends the program at once, and so does the first one when the
// program has not ended within kSignalGraceMs of it (a display that no
// longer answers holds the window's closing for ever). Before such an end
// last_words runs, when given (async-signal-safe: a host that took the
// terminal gives it back there).
#pragma once

namespace hostcommon {

inline constexpr int kSignalGraceMs = 900;

void InstallSignalHandlers(void (*last_words)() = nullptr);

}  // namespace hostcommon

// Ctrl+C and SIGTERM in the terminal end the show as Esc in a wait does; a
// second one ends the program at once.
#pragma once

namespace hostcommon {

void InstallSignalHandlers();

}  // namespace hostcommon

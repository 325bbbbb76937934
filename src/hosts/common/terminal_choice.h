// Where `dramor` plays: in a window, or in the terminal it was started from
// (the program dramor-terminal beside it) when there is no display to open
// a window on, or when DRAMOR_TERMINAL=1 asks for the terminal.
#pragma once

#include <string>
#include <vector>

namespace hostcommon {

enum class Place {
  kWindow,
  kTerminal,           // asked for
  kTerminalNoDisplay,  // for want of a display
};

// From the environment (through getenv, a parameter for the tests) and
// whether standard output is a terminal. DRAMOR_TERMINAL=1 picks the
// terminal, 0 the window; unset, the terminal when no display is named
// (DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER) and standard output is a
// terminal that can place its cursor (not TERM=dumb). Another value adds a
// line to complaints and counts as unset.
Place ChoosePlace(char* (*getenv)(const char*), bool output_is_terminal,
                  std::vector<std::string>& complaints);

// What the terminal host says when it plays for want of a display.
std::string NoDisplayLine();

// Replaces the running program with the terminal host beside it, given the
// same words; returns only when that fails (the host is missing), with the
// reason.
void HandOverToTerminal(char** argv, std::string& error);

}  // namespace hostcommon

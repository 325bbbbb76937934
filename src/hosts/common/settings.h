// The window's settings, from the environment (the show itself has no
// settings file): DRAMOR_FULLSCREEN=1 starts in fullscreen,
// DRAMOR_WINDOW=WIDTHxHEIGHT sets the first window size, DRAMOR_SCALE picks
// how the picture is scaled.
#pragma once

#include <string>
#include <vector>

#include "hosts/picture/layout.h"

namespace hostcommon {

using picture::Scaling;

struct Settings {
  bool fullscreen = false;
  int width = 0, height = 0;  // 0: the window's usual first size
  Scaling scaling = Scaling::kSharp;
};

// Reads the settings through getenv (a parameter, for the tests). A value
// that cannot be used leaves its setting at the default and adds a line for
// the user to `complaints`.
Settings ReadSettings(char* (*getenv)(const char*), std::vector<std::string>& complaints);

// The settings read once at the program's start.
const Settings& TheSettings();
void SetTheSettings(const Settings& settings);

}  // namespace hostcommon

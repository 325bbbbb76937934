// F12's screenshot: the 320 x 200 picture as the monitor showed it at the
// last retrace, kept as its colour register indices with the palette (an
// indexed PNG), so that every pixel is exact.
#pragma once

#include <ctime>
#include <string>

#include "pc/host.h"

namespace hostcommon {

// $XDG_PICTURES_DIR when it names a folder, else the current folder (".").
std::string ScreenshotFolder();
// "dramor-2026-12-23-142501.png", or with "-2", "-3", ... before ".png" for
// the second and later tries within the same second.
std::string ScreenshotName(const std::tm& local, int attempt);

// Saves the picture in ScreenshotFolder() under a name of the local time that
// no file has yet; returns its path, or "" with the reason in error.
std::string SaveScreenshot(const pc::Picture& picture, std::string& error);

}  // namespace hostcommon

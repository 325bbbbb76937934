// The text-art logo of the exit screen.
#pragma once

#include <array>
#include <string_view>

namespace scenes {

// Holds the logo's rows in print order. Each doubled backslash prints as one, so rows look uneven
// here. Keep the count in step: a missing row becomes an empty view.
inline constexpr std::array<std::string_view, 8> ExitLogo = {
    "                          _/\\",
    "                           \\/~",
    "     ____   ____    __   _    _  ____   ____ ~~",
    "  - |  _ \\ |  _ \\  /  \\  |\\  /| / __ \\ |  _ \\ -----",
    "    | | || | |_// / /\\ \\ | \\/ | ||  || | |_// =",
    "== | |_|| |  _ \\ | __ | | || | ||__|| |  _ \\ ====",
    "   |____/ |_|\\_\\ |_||_| |_||_| \\____/ |_|\\_\\",
    "                          =dramor=",
};

}  // namespace scenes

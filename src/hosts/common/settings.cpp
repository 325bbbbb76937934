/*
 * Turns three environment variables into a Settings value and holds the program's copy. Each
 * variable is handled on its own, so a bad one adds its complaint without disturbing the others,
 * and an unset or empty one is passed over silently. ReadSettings does not store its result;
 * TheSettings shows it only after SetTheSettings.
 */
#include "hosts/common/settings.h"

#include "hosts/common/printable.h"

#include <charconv>
#include <string_view>

namespace hostcommon {
namespace {

// Wider or taller than any screen, or too small to show anything, is a typo.
constexpr int kMinSide = 64, kMaxSide = 16384;

// The whole text must be a number: "640px" stops from_chars early and fails. out may already hold
// an out-of-range number when this returns false.
bool ParseSide(std::string_view text, int& out) {
  if (text.empty() || text.size() > 5) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= kMinSide && out <= kMaxSide;
}

// The value as the user gave it, but never a control byte to the terminal.
std::string Quoted(const char* name, std::string_view value) {
  return std::string(name) + "=\"" + Printable(value) + "\"";
}

// No lock guards this, and TheSettings hands out a reference to it, so it must not be set while
// another thread reads.
Settings the_settings;

}  // namespace

Settings ReadSettings(char* (*getenv)(const char*), std::vector<std::string>& complaints) {
  Settings s;
  if (const char* v = getenv("DRAMOR_FULLSCREEN"); v != nullptr && *v != '\0') {
    const std::string_view value(v);
    if (value == "1")
      s.fullscreen = true;
    else if (value != "0")
      complaints.push_back(Quoted("DRAMOR_FULLSCREEN", value) +
                           " is neither 1 nor 0; the window opens as a window");
  }
  if (const char* v = getenv("DRAMOR_WINDOW"); v != nullptr && *v != '\0') {
    const std::string_view value(v);
    // Splits at the first lower-case x: "800x600" gives 800 and 600, while "800x600x2" leaves
    // "600x2", which ParseSide rejects.
    const std::size_t x = value.find('x');
    // Parsed into locals so that a good width with a bad height does not change half of the size.
    int w = 0, h = 0;
    if (x != std::string_view::npos && ParseSide(value.substr(0, x), w) &&
        ParseSide(value.substr(x + 1), h)) {
      s.width = w;
      s.height = h;
    } else {
      complaints.push_back(Quoted("DRAMOR_WINDOW", value) + " is not WIDTHxHEIGHT (" +
                           std::to_string(kMinSide) + " to " + std::to_string(kMaxSide) +
                           " each); the window opens at its usual size");
    }
  }
  if (const char* v = getenv("DRAMOR_SCALE"); v != nullptr && *v != '\0') {
    const std::string_view value(v);
    if (value == "sharp")
      s.scaling = Scaling::kSharp;
    else if (value == "smooth")
      s.scaling = Scaling::kSmooth;
    else if (value == "integer")
      s.scaling = Scaling::kInteger;
    else
      complaints.push_back(Quoted("DRAMOR_SCALE", value) +
                           " is not sharp, smooth or integer; the picture is sharp");
  }
  return s;
}

const Settings& TheSettings() { return the_settings; }
void SetTheSettings(const Settings& settings) { the_settings = settings; }

}  // namespace hostcommon

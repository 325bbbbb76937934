/*
 * Runs a scene body inside the virtual host and turns the host's trace into events for tests to
 * check. RunScene must come first, since the event queries parse whatever trace the last run kept.
 */
#include "scene_harness.h"

#include <sstream>

#include "screen/pages.h"
#include "screen/palette.h"
#include "scenes/exit_screen.h"

namespace scenetest {
namespace {

// Carries the body to PreparedScene, which takes no arguments; set before the host starts.
void (*scene_body)() = nullptr;

void PreparedScene() {
  // A fresh set of pages for every run: AllocatePages gives back the last run's.
  screen::AllocatePages();
  scenes::StartGraphics();
  // Glyphs count from 1 and take 64 bytes each, so glyph 3 starts at byte 128.
  for (int g = 1; g <= 56; ++g) screen::FontPage[(g - 1) * 64] = static_cast<uint8_t>(g);
  scene_body();
}

}  // namespace

int RunScene(void (*body)(), vhost::Options options) {
  scene_body = body;
  options.keep_trace = true;
  return vhost::Run(options, &PreparedScene);
}

std::vector<Event> EventsOf(const std::vector<std::string>& names) {
  std::vector<Event> out;
  for (const std::string& line : vhost::Trace()) {
    std::istringstream in(line);
    Event e;
    in >> e.us >> e.name;
    // Takes the rest of the line, so arguments may contain spaces; "1200 StartSong 3" leaves " 3".
    std::getline(in, e.args);
    if (!e.args.empty() && e.args[0] == ' ') e.args.erase(0, 1);
    for (const std::string& n : names) {
      if (e.name == n) out.push_back(e);
    }
  }
  return out;
}

std::vector<Event> Events(const std::string& name) { return EventsOf({name}); }

std::vector<int> IntArgs(const std::string& name) {
  std::vector<int> out;
  // std::stoi throws if an event has no leading number.
  for (const Event& e : Events(name)) out.push_back(std::stoi(e.args));
  return out;
}

std::vector<uint8_t> TitlePaletteWith220() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = static_cast<uint8_t>(i % 64);
  // Keeps the low six bits: 255 becomes 63, 200 becomes 8.
  auto set = [&](int i, int r, int g, int b) {
    p[i * 3] = static_cast<uint8_t>(r & 63);
    p[i * 3 + 1] = static_cast<uint8_t>(g & 63);
    p[i * 3 + 2] = static_cast<uint8_t>(b & 63);
  };
  set(254, 40, 0, 255);
  set(255, 0, 0, 255);
  for (int k = 0; k < 8; ++k) set(199 + k, 0, 195 + 5 * k, 255);
  set(220, 200, 210, 220);
  return p;
}

}  // namespace scenetest

/*
 * Replays the show from its scripting options alone and passes its length and scenes on as text,
 * which MeasureHere writes and ParseExtent reads in the same order.
 */
#include "silent_run.h"

#include <algorithm>
#include <sstream>

#include "pc/host.h"

namespace record {

// Fills a fresh Options, so hooks such as on_audio stay behind; an option that alters the show
// must be copied here too.
vhost::Options ScriptOf(const vhost::Options& options) {
  vhost::Options script;
  script.words = options.words;
  script.start_time_of_day_ns = options.start_time_of_day_ns;
  script.keys = options.keys;
  script.program = options.program;
  script.keep_trace = false;
  return script;
}

std::string MeasureHere(const vhost::Options& script) {
  vhost::Options o = script;
  ShowExtent extent;
  std::string scenes;
  o.frames_all = true;
  o.on_frame = [&extent](uint64_t n, const pc::Picture&) { extent.frames = std::max(extent.frames, n + 1); };
  o.on_trace = [&scenes](const std::string& line) {
    // "1500 Scene EndScroller" becomes "1500000 EndScroller".
    const std::size_t space = line.find(' ');
    if (line.compare(space + 1, 6, "Scene ") != 0) return;
    scenes += std::to_string(std::stoll(line.substr(0, space)) * 1000) + " " + line.substr(space + 7) + "\n";
  };
  vhost::Run(o, &show::Main);
  return std::to_string(vhost::EndTime()) + " " + std::to_string(extent.frames) + "\n" + scenes;
}

ShowExtent ParseExtent(const std::string& text) {
  ShowExtent extent;
  std::istringstream in(text);
  long long end = 0;
  unsigned long long frames = 0;
  // No half-read values: VideoRecording::Start takes zero frames as a failed measurement.
  if (!(in >> end >> frames)) return {};
  extent.end_ns = end;
  extent.frames = frames;
  // A name ends at white space, so it must be one word.
  long long at = 0;
  std::string scene;
  while (in >> at >> scene) extent.scenes.push_back({scene, at});
  return extent;
}

}  // namespace record

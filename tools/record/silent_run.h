// The show run again on its own, capturing nothing: for its length before
// the real run (the progress line, the video's parts) and inside the
// processes that make parts of a video.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hosts/virtual/virtual_host.h"

namespace record {

// The options that decide what the show does (its words, start time, keys
// and program), without any capture.
vhost::Options ScriptOf(const vhost::Options& options);

struct ShowExtent {
  int64_t end_ns = 0;   // the virtual time of the show's end
  uint64_t frames = 0;  // the retraces it shows: frames 0 to frames - 1
  // Each scene the show entered ("CurveScroller"), at its virtual time.
  std::vector<std::pair<std::string, int64_t>> scenes;
};
// The show run with ScriptOf(options) in a process of its own, its text
// sent nowhere; all zero when that run could not be made.
ShowExtent MeasureShow(const vhost::Options& options);
// That run, in this process (the show's globals allow one a process): the
// extent as text, "END_NS FRAMES", then "NS SCENE" a line.
std::string MeasureHere(const vhost::Options& script);
// The extent from that text; all zero when it is not such a text.
ShowExtent ParseExtent(const std::string& text);

// Whether the recorder's program was started as one of its workers (the
// form of the processes of its own where there is no fork: Windows), and
// then that worker's life, which ends the program.
bool StartedAsWorker(int argc, char** argv);
[[noreturn]] void RunWorker();

}  // namespace record

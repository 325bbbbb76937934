// What the terminal host would send for the whole show, frame by frame on
// the virtual clock: for each way of sampling the picture and each frame
// rate, per scene, the bytes a second, the frames a second that change a
// cell and the cells changed a frame, at the cell area of a 162 x 52
// terminal (or COLS ROWS), 24-bit colour. The terminal's own cost grows
// with both bytes and cells; the real-time figures are bench/terminal.sh's.
//   build/bench/terminal_frames_bench [COLS ROWS]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "hosts/picture/half_blocks.h"
#include "hosts/terminal/cell_writer.h"
#include "hosts/virtual/virtual_host.h"
#include "pc/host.h"

namespace {

struct Totals {
  double bytes = 0, frames = 0, cells = 0, retraces = 0;
};

// Changed cells of the last draw: each written cell costs at least its
// glyph, and a cursor move or colour escape comes before many.
int CountChanged(const std::vector<picture::Cell>& a, const std::vector<picture::Cell>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += !(a[i] == b[i]);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int cols = argc > 2 ? std::atoi(argv[1]) : 162, rows = argc > 2 ? std::atoi(argv[2]) : 52;
  const picture::CellArea area = picture::CellAreaFor(cols, rows);
  const char* names[] = {"average", "quantised", "nearest"};
  const picture::Sampling samplings[] = {picture::Sampling::kAverage, picture::Sampling::kQuantised,
                                         picture::Sampling::kNearest};
  std::printf("%dx%d cells, picture %dx%d cells\n", cols, rows, area.cols, area.rows);
  std::printf("%-9s %-4s %-14s %12s %9s %12s\n", "sampling", "fps", "scene", "bytes/s", "frames/s",
              "cells/frame");
  for (int s = 0; s < 3; ++s) {
    for (int every : {1, 2}) {
      picture::AreaSampler sampler(area.cols, 2 * area.rows, samplings[s]);
      termhost::CellWriter writer(termhost::Colours::kDirect);
      std::vector<picture::Cell> cells, shown;
      std::string out, scene = "start";
      std::vector<std::string> order;
      std::map<std::string, Totals> totals;
      vhost::Options options;
      options.words = {"nosound"};
      options.program = DRAMOR_PROGRAM;
      options.frames_all = true;
      options.keep_trace = false;
      options.on_trace = [&](const std::string& line) {
        const std::size_t at = line.find(" Scene ");
        if (at == std::string::npos) return;
        scene = line.substr(at + 7);
        order.push_back(scene);
      };
      options.on_frame = [&](uint64_t n, const pc::Picture& p) {
        Totals& t = totals[scene];
        ++t.retraces;
        if (p.mode != pc::kGraphicsMode || n % every != 0) return;
        sampler.Sample(p, cells);
        out.clear();
        writer.Draw(area, cells, cols, out);
        if (out.empty()) return;
        t.bytes += out.size() + 16;  // and the synchronized output's two escapes
        ++t.frames;
        t.cells += shown.size() == cells.size() ? CountChanged(shown, cells) : cells.size();
        shown = cells;
      };
      vhost::Run(options, &show::Main);
      Totals all;
      for (const std::string& name : order) {
        const Totals& t = totals[name];
        if (name == "ExitToText") continue;
        all.bytes += t.bytes, all.frames += t.frames, all.cells += t.cells, all.retraces += t.retraces;
        const double secs = t.retraces / 70.086;
        std::printf("%-9s %-4d %-14s %12.0f %9.1f %12.0f\n", names[s], 70 / every, name.c_str(),
                    t.bytes / secs, t.frames / secs, t.frames > 0 ? t.cells / t.frames : 0);
      }
      const double secs = all.retraces / 70.086;
      std::printf("%-9s %-4d %-14s %12.0f %9.1f %12.0f   (%.1f MB in all)\n", names[s], 70 / every,
                  "whole show", all.bytes / secs, all.frames / secs,
                  all.frames > 0 ? all.cells / all.frames : 0, all.bytes / 1e6);
    }
  }
}

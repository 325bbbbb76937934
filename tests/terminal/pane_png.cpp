// pane_png CAPTURE COLS ROWS OUT.png: a saved `tmux capture-pane -p -e -N`
// as the picture the terminal showed, for the docs and for a look by eye.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pane_capture.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pane_png CAPTURE COLS ROWS OUT.png\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto pane = terminal_testing::DecodeCapture(text.str(), std::atoi(argv[2]), std::atoi(argv[3]));
  return terminal_testing::WritePanePng(pane, argv[4]) ? 0 : 1;
}

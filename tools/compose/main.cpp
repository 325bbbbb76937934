// dramor-compose SCORE OUT.GDM: builds a GDM module from a text score.
#include <cstdio>
#include <string>

#include "compose.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dramor-compose SCORE OUT.GDM\n");
    return 1;
  }
  std::string message;
  if (!compose::ComposeFile(argv[1], argv[2], message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  return 0;
}

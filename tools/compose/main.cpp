// dramor-compose [OPTIONS] SCORE OUT.GDM: builds a GDM module from a text score.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "compose.h"
#include "hosts/common/printable.h"

namespace {

constexpr cli::Tool kTool = {"dramor-compose",
                             "usage: dramor-compose [OPTIONS] SCORE OUT.GDM\n"
                             "Builds the GDM module OUT.GDM from the text score SCORE (data/songs/README.md\n"
                             "describes the score). OUT.GDM \"-\" writes to standard output.\n"
                             "\n"
                             "  -h, --help     print this help and exit\n"
                             "      --version  print the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
  const int first = cli::ParseOptions(kTool, argc, argv, {}, "", [](int, const char*) {});
  if (argc - first != 2) cli::Misuse(kTool, "needs SCORE and OUT.GDM");
  std::string message;
  if (!compose::ComposeFile(argv[first], argv[first + 1], message)) {
    // A score's own bytes may be in the message: none of them reaches the
    // terminal as a control.
    std::fprintf(stderr, "%s\n", hostcommon::Printable(message).c_str());
    return 1;
  }
  return 0;
}

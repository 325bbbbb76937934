// dramor-compose [OPTIONS] SCORE OUT.GDM: builds a GDM module from a text score.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "command_line.h"
#include "compose.h"
#include "hosts/common/printable.h"
#include "os/files.h"

namespace {

// The examples beside the installed program (PREFIX/bin to
// PREFIX/share/doc/dramor/examples, whatever PREFIX the install chose), else
// where the build meant to install them.
std::string ExamplesDir() {
  std::error_code error;
  const std::filesystem::path self = os::ProgramPath();
  if (!self.empty()) {
    const std::filesystem::path beside = (self.parent_path() / DRAMOR_EXAMPLES_FROM_BIN).lexically_normal();
    if (std::filesystem::is_directory(beside, error)) return beside.string();
  }
  return DRAMOR_EXAMPLES_DIR;
}

const std::string kUsage =
    "usage: dramor-compose [OPTIONS] SCORE OUT.GDM\n"
    "Builds the GDM module OUT.GDM from the text score SCORE. OUT.GDM \"-\" writes to\n"
    "standard output. The show's own scores, and README.md on a score's words, are\n"
    "in " +
    ExamplesDir() +
    " (gzip-compressed when over 4 kB).\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";
const cli::Tool kTool = {"dramor-compose", kUsage.c_str()};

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

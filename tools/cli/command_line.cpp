#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/common/printable.h"

namespace cli {
namespace {

// Values getopt_long hands back for the two options every tool has; above
// any character so that no tool's own option letter can take them.
constexpr int kHelp = 0x10000;
constexpr int kVersion = 0x10001;

// Standard output may be a closed or full file: the user learns of it.
[[noreturn]] void PrintAndExit(const Tool& tool, const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", tool.name, std::strerror(errno));
    std::exit(1);
  }
  std::exit(0);
}

// The option as the user wrote it: "--name" without "=value", or "-x".
std::string Spelled(const char* arg) {
  std::string s = arg;
  const std::size_t eq = s.find('=');
  if (s.rfind("--", 0) == 0 && eq != std::string::npos) s.resize(eq);
  return s;
}

}  // namespace

void Misuse(const Tool& tool, const std::string& problem) {
  // The synopsis only: the whole help would bury the problem.
  const char* end = std::strchr(tool.usage, '\n');
  const int synopsis = end ? static_cast<int>(end - tool.usage) : static_cast<int>(std::strlen(tool.usage));
  std::fprintf(stderr, "%s: %s\n%.*s\nTry '%s --help' for more.\n", tool.name,
               hostcommon::Printable(problem).c_str(), synopsis, tool.usage, tool.name);
  std::exit(2);
}

int ParseOptions(const Tool& tool, int argc, char** argv, const std::vector<option>& options,
                 const std::string& short_options, const std::function<void(int, const char*)>& on_option) {
  std::vector<option> all = options;
  all.push_back({"help", no_argument, nullptr, kHelp});
  all.push_back({"version", no_argument, nullptr, kVersion});
  all.push_back({nullptr, 0, nullptr, 0});
  // "+": the first word ends the options (the words are the program's own);
  // ":": a missing value is told apart from an unknown option.
  const std::string spec = "+:h" + short_options;
  opterr = 0;
  optind = 1;
  for (;;) {
    const int previous = optind;
    const int c = getopt_long(argc, argv, spec.c_str(), all.data(), nullptr);
    if (c == -1) break;
    // The option's own word: optind has moved past it (and past a separate value).
    const char* word = argv[previous < argc ? previous : argc - 1];
    if (c == kHelp || c == 'h') PrintAndExit(tool, tool.usage);
    if (c == kVersion) PrintAndExit(tool, std::string(tool.name) + " " DRAMOR_VERSION "\n");
    if (c == '?') {
      if (optopt != 0 && std::strncmp(word, "--", 2) != 0)
        Misuse(tool, std::string("unknown option -") + static_cast<char>(optopt));
      Misuse(tool, "unknown option " + Spelled(word));
    }
    if (c == ':') {
      if (std::strncmp(word, "--", 2) != 0)
        Misuse(tool, std::string("option -") + static_cast<char>(optopt) + " needs a value");
      Misuse(tool, "option " + Spelled(word) + " needs a value");
    }
    on_option(c, optarg);
  }
  return optind;
}

}  // namespace cli

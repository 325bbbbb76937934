// The command-line manners the project's tools share: getopt_long with
// "--opt value" and "--opt=value", --help/-h and --version, and one wording
// for an unknown option or a missing value.
#pragma once

#include <getopt.h>

#include <functional>
#include <string>
#include <vector>

namespace cli {

struct Tool {
  const char* name;   // as the user types it, e.g. "dramor-record"
  const char* usage;  // the whole usage text, ending in a newline
};

// Walks the options of argv with getopt_long. `options` are the tool's own
// (without --help and --version, which are added); `short_options` their
// one-letter forms in getopt's notation ("" for none). Each option found goes
// to on_option(val, optarg-or-nullptr). --help or -h prints the usage on
// standard output and exits 0; --version prints "NAME VERSION" and exits 0;
// an unknown option or a missing value goes to Misuse. Options end at the
// first word that is not one, or after "--". Returns the index of the first
// word.
int ParseOptions(const Tool& tool, int argc, char** argv, const std::vector<option>& options,
                 const std::string& short_options, const std::function<void(int, const char*)>& on_option);

// "NAME: problem" (its control bytes written out), the usage's first line
// and a pointer to --help on standard error; exit code 2.
[[noreturn]] void Misuse(const Tool& tool, const std::string& problem);

}  // namespace cli

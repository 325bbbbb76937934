#include <string>

#include "harness.h"
#include "program/options.h"
#include "targets.h"

namespace fuzz {

int CommandLine(const uint8_t* data, std::size_t size) {
  vhost::Options options;
  // One word that is the whole line: the host joins words with spaces, so the
  // show's splitter sees exactly these bytes.
  options.words = {std::string(reinterpret_cast<const char*>(data), size)};
  return RunAsShow([] { show::ParseOptions(); }, options);
}

}  // namespace fuzz

#include "silent_run.h"

namespace record {

vhost::Options ScriptOf(const vhost::Options& options) {
  vhost::Options script;
  script.words = options.words;
  script.start_time_of_day_ns = options.start_time_of_day_ns;
  script.keys = options.keys;
  script.program = options.program;
  script.keep_trace = false;
  return script;
}

}  // namespace record

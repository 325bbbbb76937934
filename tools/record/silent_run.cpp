#include "silent_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "pc/host.h"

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

ShowExtent MeasureShow(const vhost::Options& options) {
  vhost::Options script = ScriptOf(options);
  ShowExtent extent;
  script.frames_all = true;
  script.on_frame = [&extent](uint64_t n, const pc::Picture&) {
    extent.frames = std::max(extent.frames, n + 1);
  };
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = ::dup(1), saved_err = ::dup(2);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_out < 0 || saved_err < 0 || null < 0) return extent;
  ::dup2(null, 1);
  ::dup2(null, 2);
  vhost::Run(script, &show::Main);
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_out);
  ::close(saved_err);
  ::close(null);
  extent.end_ns = vhost::EndTime();
  return extent;
}

}  // namespace record

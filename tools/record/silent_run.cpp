#include "silent_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "pc/host.h"
#include "processes.h"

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

// In a process of its own: the show's globals keep what a run left in them
// (as a DOS program's do until it is loaded again), so a second run in one
// process would differ from the first.
ShowExtent MeasureShow(const vhost::Options& options) {
  const vhost::Options script = ScriptOf(options);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = Fork(nullptr, [&] {
    ::close(fds[0]);
    vhost::Options o = script;
    ShowExtent extent;
    o.frames_all = true;
    o.on_frame = [&extent](uint64_t n, const pc::Picture&) {
      extent.frames = std::max(extent.frames, n + 1);
    };
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::dup2(null, 2);
    vhost::Run(o, &show::Main);
    std::fflush(stdout);
    extent.end_ns = vhost::EndTime();
    [[maybe_unused]] const ssize_t n = ::write(fds[1], &extent, sizeof extent);
  });
  ::close(fds[1]);
  ShowExtent extent;
  const bool got = ::read(fds[0], &extent, sizeof extent) == static_cast<ssize_t>(sizeof extent);
  ::close(fds[0]);
  if (!Succeeded(pid) || !got) return {};
  return extent;
}

}  // namespace record

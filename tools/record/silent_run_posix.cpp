#include "silent_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "pc/host.h"
#include "processes.h"

namespace record {

// In a process of its own: the show's globals keep what a run left in them
// (as a DOS program's do until it is loaded again), so a second run in one
// process would differ from the first.
ShowExtent MeasureShow(const vhost::Options& options) {
  const vhost::Options script = ScriptOf(options);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  // The answer as text: "END_NS FRAMES", then "NS SCENE" a line.
  const pid_t pid = Fork(nullptr, [&] {
    ::close(fds[0]);
    vhost::Options o = script;
    ShowExtent extent;
    std::string scenes;
    o.frames_all = true;
    o.on_frame = [&extent](uint64_t n, const pc::Picture&) {
      extent.frames = std::max(extent.frames, n + 1);
    };
    o.on_trace = [&scenes](const std::string& line) {
      const std::size_t space = line.find(' ');
      if (line.compare(space + 1, 6, "Scene ") != 0) return;
      scenes +=
          std::to_string(std::stoll(line.substr(0, space)) * 1000) + " " + line.substr(space + 7) + "\n";
    };
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::dup2(null, 2);
    vhost::Run(o, &show::Main);
    std::fflush(stdout);
    const std::string text =
        std::to_string(vhost::EndTime()) + " " + std::to_string(extent.frames) + "\n" + scenes;
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  });
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (!Succeeded(pid)) return {};
  ShowExtent extent;
  std::istringstream in(text);
  long long end = 0;
  unsigned long long frames = 0;
  if (!(in >> end >> frames)) return {};
  extent.end_ns = end;
  extent.frames = frames;
  long long at = 0;
  std::string scene;
  while (in >> at >> scene) extent.scenes.push_back({scene, at});
  return extent;
}

}  // namespace record

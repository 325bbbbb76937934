// A private X server (Xvfb) for the tests that open windows. Xvfb picks a
// free display number itself and names it through -displayfd once it takes
// connections, so two test programs never race for a guessed number.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // Stops the server.
  ~XServer();

  // A screen of width x height at 24 bits, with Xvfb's further options (such
  // as "-extension", "MIT-SHM" for a server without shared memory). False
  // when Xvfb is not installed or does not come up within 30 s (a loaded
  // machine is slow to start it).
  bool Start(int width, int height, const std::vector<std::string>& options = {});
  // ":N" once started, else "".
  const std::string& Display() const { return display_; }
  // Sends the server a signal, as a crash (SIGKILL), a shutdown (SIGTERM)
  // or a freeze (SIGSTOP) would take it; true when it was sent.
  bool Signal(int sig);

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support

#include "pc/host.h"

#include <fcntl.h>
#include <unistd.h>

namespace pc {
namespace {

bool output_closed = false;

}  // namespace

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    if (fd == 1) output_closed = true;
    // open takes the lowest free number, which is fd itself: the ones
    // below it are open by now.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

bool StandardOutputWasClosed() { return output_closed; }

}  // namespace pc

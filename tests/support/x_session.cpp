/*
 * Runs a program under test as a child process and watches and drives its window from outside, as
 * a separate X client. Child owns the process from Start until Wait collects it or the destructor
 * kills it. WaitForTrace and FindWindow poll until a deadline; the WindowInfo that FindWindow
 * returns is what the capture, resize, close and icon calls take. Each window call opens a
 * connection of its own and closes it on return, so no X state is carried from one call to the
 * next apart from the error handler.
 */
#include "x_session.h"

#include "run_program.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace xtest {
namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& out_path, const std::string& err_path) {
  testing_support::SpawnVectors vectors(program, args, env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Its own process group, so that a signal meant for it stays with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Ignored signals and the signal mask are inherited across exec, so both are reset: the program
  // reacts to signals the same way whatever the test runner had set.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // Group 0 means a new group whose id is the child's own pid.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, vectors.argv(), vectors.envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns its error number rather than setting errno, and pid is not to be relied on
  // after a failure.
  return rc == 0 ? pid : -1;
}

int WaitPid(pid_t pid, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // Exit code 3 gives 3, and death by SIGKILL (9) gives 128 + 9 = 137. Both are never negative,
    // which leaves -1 for a timeout or a failed waitpid.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A failed request must fail the test, not end the test program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

struct XConnection {
  explicit XConnection(const std::string& display) : d(XOpenDisplay(display.c_str())) {
    // Xlib keeps one error handler for the whole process, so this one stays in force after the
    // connection closes. The default handler would print the error and exit.
    XSetErrorHandler(&IgnoreError);
  }
  ~XConnection() {
    if (d) XCloseDisplay(d);
  }
  Display* d;
};

// The first window below `w` (depth first) whose WM_NAME is `title`.
Window FindNamed(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  // The window may have vanished since its parent listed it; the request then fails and the search
  // goes on.
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindNamed(d, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

Child::~Child() {
  // A pid is left here only if Wait has not collected the program. The wait after the kill keeps
  // it from staying behind as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitPid(pid_, 5000);
  }
}

bool Child::Start(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const std::string& out_path,
                  const std::string& err_path) {
  pid_ = Spawn(program, args, env, out_path, err_path);
  return pid_ > 0;
}

int Child::Wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  const int code = WaitPid(pid_, timeout_ms);
  // Once reaped, the pid may be given to another process, so it is forgotten before the destructor
  // could kill it. After a timeout it is kept, and Wait can be called again.
  if (code >= 0) pid_ = -1;
  return code;
}

std::string WaitForTrace(const std::string& path, const std::string& prefix, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    // The file is opened anew and read from its start on each round, so it may appear or grow
    // while this waits. The prefix is matched just after the time stamp, and the first matching
    // line is returned whole, time stamp included.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      const std::size_t space = line.find(' ');
      if (space != std::string::npos && line.compare(space + 1, prefix.size(), prefix) == 0) return line;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < end);
  return "";
}

WindowInfo FindWindow(const std::string& display, const std::string& title, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    // A new connection each round lets the search begin before the display takes connections.
    XConnection x(display);
    if (x.d) {
      if (const Window w = FindNamed(x.d, DefaultRootWindow(x.d), title)) {
        XWindowAttributes a;
        // Viewable means that the window and all its ancestors are mapped; a window that exists
        // but is not yet shown is looked for again.
        if (XGetWindowAttributes(x.d, w, &a) && a.map_state == IsViewable) return {w, a.width, a.height};
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < end);
  return {};
}

std::vector<uint32_t> Capture(const std::string& display, const WindowInfo& window) {
  XConnection x(display);
  if (!x.d) return {};
  // Only at the size the window has now: anything else is a failed request.
  XWindowAttributes a;
  if (!XGetWindowAttributes(x.d, window.id, &a) || a.width != window.width || a.height != window.height)
    return {};
  XImage* image = XGetImage(x.d, window.id, 0, 0, static_cast<unsigned>(window.width),
                            static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(window.width) * window.height);
  for (int y = 0; y < window.height; ++y) {
    // Pixels go row by row, so (x0, y) lands at y * width + x0: in a window 320 wide, (5, 2) is
    // entry 645. The mask keeps the 24 colour bits.
    for (int x0 = 0; x0 < window.width; ++x0) pixels.push_back(XGetPixel(image, x0, y) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return pixels;
}

bool Resize(const std::string& display, const WindowInfo& window, int width, int height) {
  XConnection x(display);
  if (!x.d) return false;
  // To the screen's corner: a window must lie on the screen to be captured.
  XMoveResizeWindow(x.d, window.id, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Waits until the server has handled the request, not until the program has redrawn itself. True
  // therefore says only that the display could be opened.
  XSync(x.d, False);
  return true;
}

bool RequestClose(const std::string& display, const WindowInfo& window) {
  XConnection x(display);
  if (!x.d) return false;
  XEvent event{};
  // The message a window manager sends when the user clicks the close button: the program is asked
  // to close and decides itself what to do.
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(x.d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  const bool sent = XSendEvent(x.d, window.id, False, NoEventMask, &event) != 0;
  XSync(x.d, False);
  return sent;
}

std::vector<uint32_t> WindowIcon(const std::string& display, const WindowInfo& window, int& width,
                                 int& height) {
  width = height = 0;
  XConnection x(display);
  if (!x.d) return {};
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(x.d, "_NET_WM_ICON", False);
  // The length counts 32-bit units, so up to 4 MiB are read. A window without the property gives
  // null data, and width and height stay 0.
  if (XGetWindowProperty(x.d, window.id, icon, 0, 1 << 20, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success ||
      data == nullptr)
    return {};
  // Format 32 arrives as longs: width, height, then 0xAARRGGBB pixels.
  const auto* words = reinterpret_cast<const unsigned long*>(data);
  std::vector<uint32_t> pixels;
  // The stated size must fit the words that arrived: a 16 x 16 icon needs 2 + 256 = 258. Of
  // several icons in the property, the first is taken.
  if (format == 32 && count >= 2 && words[0] * words[1] <= count - 2) {
    width = static_cast<int>(words[0]);
    height = static_cast<int>(words[1]);
    for (unsigned long i = 0; i < words[0] * words[1]; ++i)
      pixels.push_back(static_cast<uint32_t>(words[2 + i]));
  }
  XFree(data);
  return pixels;
}

}  // namespace xtest

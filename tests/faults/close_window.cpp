// dramor-close-window DELAY_MS TITLE: after DELAY_MS, asks every top-level
// window titled TITLE on $DISPLAY to close, as a window manager does when
// its close button is pressed (a WM_DELETE_WINDOW message). Exit code 0 when
// a window got the message, 1 when none was found.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Ask(Display* display, Window window, const char* title, Atom protocols, Atom close) {
  int asked = 0;
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    if (std::strcmp(name, title) == 0) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(close);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      asked = 1;
    }
    XFree(name);
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) asked += Ask(display, children[i], title, protocols, close);
    if (children) XFree(children);
  }
  return asked;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dramor-close-window DELAY_MS TITLE\n");
    return 2;
  }
  ::usleep(static_cast<useconds_t>(std::atol(argv[1])) * 1000);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "dramor-close-window: cannot open the display\n");
    return 2;
  }
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const int asked = Ask(display, DefaultRootWindow(display), argv[2], protocols, close);
  XFlush(display);
  XCloseDisplay(display);
  return asked > 0 ? 0 : 1;
}

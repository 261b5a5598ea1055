// A stand-in for a screensaver host's preview window: an X11 window of the given size, whose id
// (decimal) is printed once it is mapped. Commands on stdin: "destroy" destroys the window and
// answers "destroyed"; end of input ends the program. Like a screen locker, it also watches the
// messages sent to the window manager: each one's type goes to stderr ("client message NAME").
// With a third argument "unmanaged" the window is override-redirect, as a screen locker's is.
//   host_window [WIDTH HEIGHT [unmanaged]]
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void LogClientMessages(Display* d) {
  while (XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type != ClientMessage) continue;
    char* name = XGetAtomName(d, ev.xclient.message_type);
    std::fprintf(stderr, "client message %s\n", name ? name : "?");
    if (name) XFree(name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 152;
  const int height = argc > 2 ? std::atoi(argv[2]) : 112;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "host_window: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 100, 100, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, BlackPixel(d, screen),
                                 WhitePixel(d, screen));
  if (argc > 3 && std::strcmp(argv[3], "unmanaged") == 0) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(d, w, CWOverrideRedirect, &attributes);
  }
  XSelectInput(d, w, StructureNotifyMask);
  XSelectInput(d, RootWindow(d, screen), SubstructureNotifyMask);
  XMapWindow(d, w);
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapNotify && ev.xmap.window == w) break;
  }
  std::printf("%lu\n", w);
  std::fflush(stdout);
  std::string input;
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(d), POLLIN, 0}};
    LogClientMessages(d);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[1].revents) LogClientMessages(d);
    if (!fds[0].revents) continue;
    char chunk[256];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) break;
    input.append(chunk, static_cast<size_t>(n));
    for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
      if (input.compare(0, end, "destroy") == 0) {
        XDestroyWindow(d, w);
        XSync(d, False);
        std::printf("destroyed\n");
        std::fflush(stdout);
      }
    }
  }
  LogClientMessages(d);
  XCloseDisplay(d);
  return 0;
}

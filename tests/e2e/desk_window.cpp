// Another client's window on the desktop, for the show to cover: a window of one colour at the
// given place, optionally a panel (a dock that asks to stay above and reserves its strip at the
// top of the screen). Its id (decimal) is printed once it is mapped; end of input ends it.
// Usage: desk_window X Y WIDTH HEIGHT RRGGBB [panel]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: desk_window X Y WIDTH HEIGHT RRGGBB [panel]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const auto width = static_cast<unsigned>(std::atoi(argv[3]));
  const auto height = static_cast<unsigned>(std::atoi(argv[4]));
  const unsigned long color = std::strtoul(argv[5], nullptr, 16);
  const bool panel = argc > 6 && std::strcmp(argv[6], "panel") == 0;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "desk_window: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(d);
  Window w = XCreateSimpleWindow(d, root, x, y, width, height, 0, color, color);
  // Keep the place asked for, also under a window manager.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = static_cast<int>(width);
  hints.height = static_cast<int>(height);
  XSetWMNormalHints(d, w, &hints);
  XStoreName(d, w, panel ? "desk panel" : "desk window");
  if (panel) {
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    long strut[12] = {0, 0, y + static_cast<long>(height),    0, 0, 0, 0,
                      0, x, x + static_cast<long>(width) - 1, 0, 0};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
  }
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  for (;;) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapNotify) break;
  }
  std::printf("%lu\n", w);
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  XCloseDisplay(d);
  return 0;
}

// What the end-to-end runs ask of the X server as another client would:
//   x11_probe grab          "free" when this client can grab keyboard and pointer (then let go),
//                           "held" when another client holds a grab
//   x11_probe above A B     exit 0 when top-level window A is stacked above window B
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Grab(Display* d) {
  const Window root = DefaultRootWindow(d);
  const int keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  const int pointer =
      XGrabPointer(d, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (keyboard == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  if (pointer == GrabSuccess) XUngrabPointer(d, CurrentTime);
  XSync(d, False);
  const bool free = keyboard == GrabSuccess && pointer == GrabSuccess;
  std::puts(free ? "free" : "held");
  return 0;
}

// The child of the root that holds w (w itself without a window manager).
Window TopLevel(Display* d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
}

int IsAbove(Display* d, Window a, Window b) {
  a = TopLevel(d, a);
  b = TopLevel(d, b);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
  int at_a = -1, at_b = -1;  // bottom to top
  for (unsigned i = 0; i < n; ++i) {
    if (children[i] == a) at_a = static_cast<int>(i);
    if (children[i] == b) at_b = static_cast<int>(i);
  }
  if (children) XFree(children);
  return at_a >= 0 && at_b >= 0 && at_a > at_b ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x11_probe: no display\n");
    return 2;
  }
  int rc = 2;
  if (argc == 2 && std::strcmp(argv[1], "grab") == 0) {
    rc = Grab(d);
  } else if (argc == 4 && std::strcmp(argv[1], "above") == 0) {
    rc = IsAbove(d, std::strtoul(argv[2], nullptr, 0), std::strtoul(argv[3], nullptr, 0));
  } else {
    std::fprintf(stderr, "usage: x11_probe grab | above WINDOW WINDOW\n");
  }
  XCloseDisplay(d);
  return rc;
}

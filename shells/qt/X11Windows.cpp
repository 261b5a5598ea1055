/*
 * Wraps the Xlib calls the Qt shell needs. It borrows the application's own connection from Qt,
 * and only on the xcb platform. It sets window-manager state and Motif hints on native windows,
 * and walks up the window tree to a window's top-level ancestor for stacking and override-redirect
 * checks. It also watches a foreign window's destruction over a connection of its own. Each public
 * function returns nothing, nullptr or false when there is no X11 display, and calls that touch
 * another client's window run inside an X11ErrorTrap.
 */
#include "shells/qt/X11Windows.h"

#include <QGuiApplication>

#include "platform/posix/X11ErrorTrap.h"

// Xlib's macros clash with Qt's names: it comes after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace brelinde {
namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// An EWMH window manager announces itself on the root window.
bool WindowManagerRuns(Display* display) {
  // Passing True means the atom comes back None when no client ever interned the name, so no
  // manager can have set the property and the read is skipped.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asks for one item of type WINDOW; a manager that announces itself leaves exactly one window id
  // there, hence count == 1.
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data && count == 1;
  if (data) XFree(data);
  return found;
}

bool Mapped(Display* display, Window w) {
  XWindowAttributes attributes{};
  // XGetWindowAttributes returns zero for a window that does not exist; an unviewable window
  // (mapped, but with an unmapped ancestor) counts as mapped here.
  return XGetWindowAttributes(display, w, &attributes) && attributes.map_state != IsUnmapped;
}

}  // namespace

Display* X11Display() {
  if (!OnX11()) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

std::unique_ptr<QWindow> ForeignWindow(WindowHandle window) {
  if (!OnX11() || window == 0) return nullptr;
  return std::unique_ptr<QWindow>(
      QWindow::fromWinId(static_cast<WId>(static_cast<uint32_t>(window))));
}

void DropTaskBarEntry(WId window) {
  Display* display = X11Display();
  if (!display) return;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom skip[2] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                        XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
  const Window w = static_cast<Window>(window);
  // The client message is only useful when the window is mapped and a manager is running.
  // Otherwise nobody would act on it, so the property is written directly.
  if (Mapped(display, w) && WindowManagerRuns(display)) {
    // A mapped window's state belongs to the window manager: ask it.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(skip[0]);
    event.xclient.data.l[2] = static_cast<long>(skip[1]);
    event.xclient.data.l[3] = 1;  // from a normal application
    // EWMH state requests go to the root window with these two masks, where the manager listens.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    // Nobody manages the window yet; a manager that takes it later reads the property.
    XChangeProperty(display, w, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(skip), 2);
  }
  // Without a flush the request could wait in Xlib's output buffer until some later call flushes
  // it.
  XFlush(display);
}

void TitleAndBorderOnly(WId window) {
  Display* display = X11Display();
  if (!display) return;
  // The property's layout: flags, functions, decorations, input mode, status.
  constexpr long kHintsFunctions = 1, kHintsDecorations = 2;
  constexpr long kFunctionMove = 4;
  constexpr long kDecorationBorder = 2, kDecorationTitle = 8;
  // For example, the flags 1|2 = 3 make both the functions and decorations fields count, functions
  // 4 allows moving only, and decorations 2|8 = 10 asks for border and title.
  const long hints[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                         kDecorationBorder | kDecorationTitle, 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, static_cast<Window>(window), motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XFlush(display);
}

namespace {

// The child of the root that holds w (w itself when it is one); None when w is gone.
Window TopLevel(Display* display, Window w) {
  for (;;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree fails for a destroyed window; the list of children is not needed but must be
    // freed.
    if (!XQueryTree(display, w, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    // A parent equal to the root makes w a top-level: the manager's frame, or the window itself
    // when unmanaged.
    if (parent == root || parent == None) return w;
    w = parent;
  }
}

}  // namespace

bool InsideUnmanagedWindow(WindowHandle window) {
  Display* display = X11Display();
  if (!display || window == 0) return false;
  X11ErrorTrap trap(display);
  const Window top = TopLevel(display, static_cast<Window>(static_cast<uint32_t>(window)));
  XWindowAttributes attributes{};
  const bool unmanaged = top != None && XGetWindowAttributes(display, top, &attributes) &&
                         attributes.override_redirect;
  // Any X error during the walk, such as a window destroyed midway, makes the answer false.
  return !trap.Failed() && unmanaged;
}

void StackBelow(WId window, WId other) {
  Display* display = X11Display();
  if (!display) return;
  X11ErrorTrap trap(display);
  const Window top = TopLevel(display, static_cast<Window>(other));
  if (top == None) return;
  XWindowChanges changes{};
  // The sibling must share window's parent, which is why other's top-level is looked up first.
  changes.sibling = top;
  changes.stack_mode = Below;
  XConfigureWindow(display, static_cast<Window>(window), CWSibling | CWStackMode, &changes);
  trap.Failed();
}

X11DestroyWatch::X11DestroyWatch(uint32_t window) : window_(window) {
  // A separate connection keeps this window's events out of Qt's queue and gives the notifier a
  // socket to wait on.
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  X11ErrorTrap trap(display_);
  // Selecting on a window already destroyed raises an error, which the trap catches, leaving
  // watching_ false.
  XSelectInput(display_, window_, StructureNotifyMask);
  watching_ = !trap.Failed();
}

X11DestroyWatch::~X11DestroyWatch() {
  if (display_) XCloseDisplay(display_);
}

int X11DestroyWatch::Fd() const { return display_ ? ConnectionNumber(display_) : -1; }

bool X11DestroyWatch::Drain() {
  if (!display_) return false;
  bool gone = false;
  // Empties the whole queue on each call; events other than this window's DestroyNotify are
  // dropped.
  while (XPending(display_) > 0) {
    XEvent ev;
    XNextEvent(display_, &ev);
    if (ev.type == DestroyNotify && ev.xdestroywindow.window == window_) gone = true;
  }
  return gone;
}

}  // namespace brelinde

// What the show window and the settings dialog ask of the X11 window system about windows of
// other clients and about the task bar. Xlib stays inside the .cpp: its macros clash with Qt.
#pragma once

#include <QWindow>
#include <cstdint>
#include <memory>

#include "platform/System.h"

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace brelinde {

// The application's own Xlib connection; nullptr where the window system is not X11.
_XDisplay* X11Display();

// A stand-in for another client's window, to be a transient or embedding parent; nullptr where
// the window system names no foreign windows (the offscreen platform of tests, for one).
std::unique_ptr<QWindow> ForeignWindow(WindowHandle window);

// Asks that the window get no task-bar or pager entry (_NET_WM_STATE_SKIP_TASKBAR): set on the
// window before it is mapped or while nobody manages it, asked of the window manager once it
// manages the window. Nothing where there is no X11.
void DropTaskBarEntry(WId window);

// Asks the window manager for a title and a border only: no window menu, no minimise, maximise or
// close button, no resize handles (_MOTIF_WM_HINTS: decorations BORDER|TITLE, functions MOVE).
// Managers differ in how much of that they honour; none adds what it forbids. To be called on the
// native window before it is first mapped, after Qt wrote its own hints at creation. Nothing
// where there is no X11.
void TitleAndBorderOnly(WId window);

// Restacks window, one that no manager handles (override-redirect), directly below the top-level
// window that holds other: the manager's frame round it, or other itself without a manager. An
// unmanaged window is restacked by the server at once, whatever the manager. Nothing where there
// is no X11 or when either window is gone.
void StackBelow(WId window, WId other);

// True when the window lies inside an unmanaged (override-redirect) top-level window, as in a
// screen locker's: nothing that a window manager stacks can be seen above it.
bool InsideUnmanagedWindow(WindowHandle window);

// Watches a foreign window for its destruction, on a connection of its own.
class X11DestroyWatch {
 public:
  explicit X11DestroyWatch(uint32_t window);
  ~X11DestroyWatch();
  X11DestroyWatch(const X11DestroyWatch&) = delete;
  X11DestroyWatch& operator=(const X11DestroyWatch&) = delete;

  // The connection's socket, to wait on; -1 without a display.
  int Fd() const;
  // False when the window was already gone when the watch began.
  bool Watching() const { return watching_; }
  // Reads what arrived; true once the window has been destroyed.
  bool Drain();

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  bool watching_ = false;
};

}  // namespace brelinde

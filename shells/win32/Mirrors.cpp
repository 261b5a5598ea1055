/*
 * Mirrors the show onto the other monitors. A Win32MirrorWindow is a topmost popup that is never
 * activated and is owned by the show window. It either attaches a Win32PageView of its own, or it
 * paints the frames of another view (its source), placed at that view's display rectangle.
 * Win32ShowMirrors ties the show's page view and window to set_: monitor changes re-arrange the
 * mirrors, navigation and showing are passed on, and each frame change is sent to every mirror
 * that borrows from the changed view. Input over a mirror is handed to the show window. The
 * callbacks set in the constructor hold this, so the destructor clears them.
 */
#include "shells/win32/Mirrors.h"

#include <algorithm>
#include <exception>

#include "platform/Errors.h"
#include "platform/win32/Win32System.h"
#include "shells/win32/ObjectWindowClass.h"
#include "shells/win32/PageView.h"
#include "shells/win32/ShowWindow.h"

namespace brelinde {
namespace {

constexpr wchar_t kClassName[] = L"BrelindeMirrorWindow";

// EnumDisplayMonitors callback that appends to the vector passed as list. It turns the monitor's
// edges into x, y, width and height: left 1920 and right 3840 give x 1920 and width 1920. A
// monitor whose info cannot be read is skipped, and returning TRUE keeps the enumeration going.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<MonitorArea>*>(list)->push_back(
        {{r.left, r.top, r.right - r.left, r.bottom - r.top},
         (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

}  // namespace

std::vector<MonitorArea> QueryMonitors() {
  std::vector<MonitorArea> list;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

// ---- Win32MirrorWindow ---------------------------------------------------------------------

Win32MirrorWindow::Win32MirrorWindow(HWND show_window, int number, const pageview::Rect& geometry)
    : show_window_(show_window),
      number_(number),
      geometry_(geometry),
      log_name_("mirror " + std::to_string(number)) {
  RegisterObjectWindowClass<Win32MirrorWindow>(kClassName, 0, true);
  // Owned by the show window: above it never matters (another monitor), gone with it always.
  // Never activated: the show's input watch ends the show when its own window loses activation.
  hwnd_ =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClassName, L"Brelinde",
                      WS_POPUP | WS_CLIPCHILDREN, geometry.x, geometry.y, geometry.width,
                      geometry.height, show_window, nullptr, GetModuleHandleW(nullptr), this);
  // Nothing has been acquired yet, so a failed creation only raises, with the system's text for
  // the error.
  if (!hwnd_) throw EWindowError(SystemErrorText(GetLastError()));
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

Win32MirrorWindow::~Win32MirrorWindow() {
  // The view is attached to hwnd_, so it is released while that window still exists.
  view_.reset();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void Win32MirrorWindow::SetGeometry(const pageview::Rect& geometry) {
  geometry_ = geometry;
  if (hwnd_) {
    SetWindowPos(hwnd_, HWND_TOPMOST, geometry.x, geometry.y, geometry.width, geometry.height,
                 SWP_NOACTIVATE);
  }
}

// Dropping source_ makes SourceChanged and Paint ignore any borrowed frames. The view is made once
// and then reused.
Win32PageView& Win32MirrorWindow::UseOwnView() {
  source_ = nullptr;
  if (!view_) {
    view_ = std::make_unique<Win32PageView>();
    view_->SetLogName(log_name_);
    view_->Attach(hwnd_);
  }
  return *view_;
}

void Win32MirrorWindow::UseFramesOf(MirrorView& source) {
  // Own view and source exclude each other: Paint uses the source only while view_ is null.
  view_.reset();
  // Every view of this shell is a Win32PageView.
  source_ = static_cast<Win32PageView*>(&source);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void Win32MirrorWindow::SourceChanged(const pageview::Damage& damage) {
  // Damage matters only for a live window that borrows frames.
  if (!hwnd_ || !source_ || view_) return;
  if (damage.full) {
    // A new page or size: the frame may have moved or shrunk, so the black round it is painted
    // again too.
    InvalidateRect(hwnd_, nullptr, FALSE);
  } else {
    const pageview::Frame& frame = source_->DisplayFrame();
    const pageview::Rect at = source_->DisplayRect();
    // Partial damage is scaled from the frame's size to its displayed size and then offset by the
    // display position. A 1920x1080 frame shown at 960x540 halves each damaged rectangle. scaled_
    // is reused from call to call.
    pageview::ScaleDamage(damage, frame.width, frame.height, at.width, at.height, scaled_);
    InvalidateDamage(hwnd_, scaled_, at.x, at.y);
  }
  // Paints at once, so the mirror keeps pace with the show.
  UpdateWindow(hwnd_);
}

void Win32MirrorWindow::Paint() {
  const FramePaint frame_paint(hwnd_);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  // A mirror with a page view of its own leaves the frames to that view: black here.
  static const pageview::Frame kNoFrame;
  const bool painting = source_ && !view_;
  const pageview::Frame& frame = painting ? source_->DisplayFrame() : kNoFrame;
  const pageview::Rect at = painting ? source_->DisplayRect() : pageview::Rect{};
  const int64_t painted = frame_paint.Paint(dc, ps.rcPaint, frame, at.x, at.y);
  EndPaint(hwnd_, &ps);
  // The count is logged only after EndPaint, and only when source frames were painted.
  if (painting) source_->LogLine(log_name_ + " " + std::to_string(painted));
}

void Win32MirrorWindow::ForwardMouse(UINT msg, WPARAM wparam, LPARAM lparam) {
  // Coordinates are taken as signed shorts, because a point on a monitor left of or above the
  // primary is negative. The point is mapped from the mirror's client area to the screen and then
  // to the show's client area. A click at (10,20) on a mirror placed at screen x 1920, over a show
  // window at (0,0), becomes (1930,20).
  POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ClientToScreen(hwnd_, &p);
  ScreenToClient(show_window_, &p);
  SendMessageW(show_window_, msg, wparam,
               MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x)),
                          static_cast<WORD>(static_cast<short>(p.y))));
}

LRESULT Win32MirrorWindow::Receive(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // every pixel is painted
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    // Input over a mirror is input to the show, as if it were over the show window.
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      ForwardMouse(msg, wparam, lparam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_MOUSEWHEEL:
      // These messages carry no client point to map, so they go to the show unchanged and the
      // show's result is returned.
      return SendMessageW(show_window_, msg, wparam, lparam);
    case WM_NCDESTROY:
      // Later calls and the destructor check hwnd_, so they skip the destroyed window.
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// ---- Win32ShowMirrors ----------------------------------------------------------------------

Win32ShowMirrors::Win32ShowMirrors(TWin32ShowWindow& window, Win32PageView& view)
    : window_(window), view_(view) {
  // First the windows: should that fail, nothing of the show points here.
  set_.Arrange(ArrangeShow(QueryMonitors()));
  view_.OnNavigated = [this](const std::string& path) { set_.Navigated(path); };
  view_.OnShown = [this] { set_.Shown(); };
  view_.OnFrameChanged = [this](const pageview::Damage& damage) { FrameChanged(&view_, damage); };
  // A changed display re-reads the monitors and arranges the mirrors again.
  window_.OnDisplayChanged = [this] { set_.Arrange(ArrangeShow(QueryMonitors())); };
}

Win32ShowMirrors::~Win32ShowMirrors() {
  // Each callback holds this, so each is cleared before this object goes away.
  window_.OnDisplayChanged = nullptr;
  view_.OnNavigated = nullptr;
  view_.OnShown = nullptr;
  view_.OnFrameChanged = nullptr;
}

pageview::Rect Win32ShowMirrors::ShowWindowGeometry() const {
  return {window_.Left(), window_.Top(), window_.Width(), window_.Height()};
}

void Win32ShowMirrors::SetShowWindowGeometry(const pageview::Rect& geometry) {
  window_.SetBounds(geometry.x, geometry.y, geometry.width, geometry.height);
}

MirrorView& Win32ShowMirrors::ShowView() { return view_; }

std::unique_ptr<Mirror> Win32ShowMirrors::MakeMirror(int number, const pageview::Rect& geometry) {
  return std::make_unique<Win32MirrorWindow>(window_.Handle(), number, geometry);
}

void Win32ShowMirrors::Placed(Mirror& placed, int) {
  // A mirror with a view of its own can itself be a source. Its frame changes are passed on to the
  // mirrors that borrow from it.
  if (Win32PageView* v = static_cast<Win32MirrorWindow&>(placed).View()) {
    v->OnFrameChanged = [this, v](const pageview::Damage& damage) { FrameChanged(v, damage); };
  }
}

void Win32ShowMirrors::FrameChanged(const Win32PageView* source, const pageview::Damage& damage) {
  // Every mirror is checked. Only those whose source is the changed view are told about the
  // damage.
  for (size_t i = 0; i < set_.Count(); ++i) {
    auto& mirror = static_cast<Win32MirrorWindow&>(set_.At(i));
    if (mirror.Source() == source) mirror.SourceChanged(damage);
  }
}

}  // namespace brelinde

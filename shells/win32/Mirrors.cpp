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

bool SameSize(const pageview::Rect& a, int width, int height) {
  return a.width == width && a.height == height;
}

}  // namespace

std::vector<MonitorArea> QueryMonitors() {
  std::vector<MonitorArea> list;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

// ---- TWin32MirrorWindow ---------------------------------------------------------------------

TWin32MirrorWindow::TWin32MirrorWindow(HWND show_window, int number, const pageview::Rect& geometry)
    : show_window_(show_window),
      number_(number),
      geometry_(geometry),
      log_name_("mirror " + std::to_string(number)) {
  RegisterObjectWindowClass<TWin32MirrorWindow>(kClassName, 0, true);
  // Owned by the show window: above it never matters (another monitor), gone with it always.
  // Never activated: the show's input watch ends the show when its own window loses activation.
  hwnd_ =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClassName, L"Brelinde",
                      WS_POPUP | WS_CLIPCHILDREN, geometry.x, geometry.y, geometry.width,
                      geometry.height, show_window, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) throw EWindowError(SystemErrorText(GetLastError()));
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

TWin32MirrorWindow::~TWin32MirrorWindow() {
  view_.reset();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void TWin32MirrorWindow::SetGeometry(const pageview::Rect& geometry) {
  geometry_ = geometry;
  if (hwnd_) {
    SetWindowPos(hwnd_, HWND_TOPMOST, geometry.x, geometry.y, geometry.width, geometry.height,
                 SWP_NOACTIVATE);
  }
}

TWin32PageView* TWin32MirrorWindow::UseOwnView() {
  source_ = nullptr;
  if (!view_) {
    view_ = std::make_unique<TWin32PageView>();
    view_->SetLogName(log_name_);
    view_->Attach(hwnd_);
  }
  return view_.get();
}

void TWin32MirrorWindow::UseFramesOf(TWin32PageView* source) {
  view_.reset();
  source_ = source;
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TWin32MirrorWindow::SourceChanged(const pageview::Damage& damage) {
  if (!hwnd_ || !source_ || view_) return;
  if (damage.full) {
    // A new page or size: the frame may have moved or shrunk, so the black round it is painted
    // again too.
    InvalidateRect(hwnd_, nullptr, FALSE);
  } else {
    const pageview::Frame& frame = source_->DisplayFrame();
    const pageview::Rect at = source_->DisplayRect();
    pageview::ScaleDamage(damage, frame.width, frame.height, at.width, at.height, scaled_);
    InvalidateDamage(hwnd_, scaled_, at.x, at.y);
  }
  UpdateWindow(hwnd_);
}

void TWin32MirrorWindow::Paint() {
  const TFramePaint frame_paint(hwnd_);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  // A mirror with a page view of its own leaves the frames to that view: black here.
  static const pageview::Frame kNoFrame;
  const bool painting = source_ && !view_;
  const pageview::Frame& frame = painting ? source_->DisplayFrame() : kNoFrame;
  const pageview::Rect at = painting ? source_->DisplayRect() : pageview::Rect{};
  const int64_t painted = frame_paint.Paint(dc, ps.rcPaint, frame, at.x, at.y);
  EndPaint(hwnd_, &ps);
  if (painting) source_->LogLine(log_name_ + " " + std::to_string(painted));
}

void TWin32MirrorWindow::ForwardMouse(UINT msg, WPARAM wparam, LPARAM lparam) {
  POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ClientToScreen(hwnd_, &p);
  ScreenToClient(show_window_, &p);
  SendMessageW(show_window_, msg, wparam,
               MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x)),
                          static_cast<WORD>(static_cast<short>(p.y))));
}

LRESULT TWin32MirrorWindow::Receive(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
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
      return SendMessageW(show_window_, msg, wparam, lparam);
    case WM_NCDESTROY:
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// ---- TWin32ShowMirrors ----------------------------------------------------------------------

TWin32ShowMirrors::TWin32ShowMirrors(TWin32ShowWindow& window, TWin32PageView& view)
    : window_(window), view_(view) {
  // First the windows: should one fail, nothing of the show points here.
  Arrange(ArrangeShow(QueryMonitors()));
  view_.OnNavigated = [this](const std::string& path) { Navigated(path); };
  // The mirrors' transitions keep in step with the show's, however late their pages arrive.
  view_.OnShown = [this] {
    if (!view_.Animating()) return;
    for (const auto& mirror : mirrors_) {
      if (TWin32PageView* v = mirror->View()) v->SyncTransitionStart(view_.TransitionStart());
    }
  };
  view_.OnFrameChanged = [this](const pageview::Damage& damage) { FrameChanged(&view_, damage); };
  window_.OnDisplayChanged = [this] { Arrange(ArrangeShow(QueryMonitors())); };
}

TWin32ShowMirrors::~TWin32ShowMirrors() {
  window_.OnDisplayChanged = nullptr;
  view_.OnNavigated = nullptr;
  view_.OnShown = nullptr;
  view_.OnFrameChanged = nullptr;
  mirrors_.clear();
}

void TWin32ShowMirrors::FrameChanged(const TWin32PageView* source, const pageview::Damage& damage) {
  for (const auto& mirror : mirrors_) {
    if (mirror->Source() == source) mirror->SourceChanged(damage);
  }
}

void TWin32ShowMirrors::PlaceView(TWin32PageView& view, const pageview::Rect& window) const {
  // As the show placed its own view: the same overhang round the window.
  const int over_width = view_.Width() - window_.Width();
  const int over_height = view_.Height() - window_.Height();
  view.SetBounds(view_.Left(), view_.Top(), window.width + over_width, window.height + over_height);
}

void TWin32ShowMirrors::Refit(TWin32PageView& view, const pageview::Rect& window,
                              const pageview::TransitionChoice& choice) const {
  if (last_page_.empty()) return;
  try {
    view.Follow(PageForWindow(last_page_, window.width, window.height), choice);
  } catch (const std::exception&) {
    // The page file is gone (the show is ending): the view keeps what it shows.
  }
}

void TWin32ShowMirrors::Navigated(const std::string& path) {
  last_page_ = path;
  const pageview::TransitionChoice choice = view_.LastChoice();
  for (const auto& mirror : mirrors_) {
    if (TWin32PageView* v = mirror->View()) {
      PlaceView(*v, mirror->Geometry());
      Refit(*v, mirror->Geometry(), choice);
    }
  }
}

void TWin32ShowMirrors::Arrange(const ShowLayout& layout) {
  // With no monitor nothing can be seen: the show goes on as it is.
  if (layout.Empty()) return;
  const pageview::Rect& primary = layout.primary;
  const pageview::Rect current{window_.Left(), window_.Top(), window_.Width(), window_.Height()};
  if (current != primary) {
    const int grown_width = primary.width - current.width;
    const int grown_height = primary.height - current.height;
    window_.SetBounds(primary.x, primary.y, primary.width, primary.height);
    view_.SetBounds(view_.Left(), view_.Top(), view_.Width() + grown_width,
                    view_.Height() + grown_height);
    // The page on the screen was written for the old size; the next one is built for the new.
    Refit(view_, primary, pageview::TransitionChoice{});
  }
  if (mirrors_.size() > layout.others.size()) mirrors_.resize(layout.others.size());
  for (size_t i = 0; i < layout.others.size(); ++i) {
    const pageview::Rect& rect = layout.others[i];
    if (i == mirrors_.size()) {
      mirrors_.push_back(
          std::make_unique<TWin32MirrorWindow>(window_.Handle(), static_cast<int>(i) + 1, rect));
    }
    TWin32MirrorWindow& mirror = *mirrors_[i];
    const bool resized = !SameSize(mirror.Geometry(), rect.width, rect.height);
    if (mirror.Geometry() != rect) mirror.SetGeometry(rect);
    // The frames of an earlier window of the same size serve this one too.
    TWin32PageView* source = nullptr;
    if (SameSize(rect, window_.Width(), window_.Height())) source = &view_;
    for (size_t j = 0; j < i && !source; ++j) {
      if (mirrors_[j]->View() && SameSize(mirrors_[j]->Geometry(), rect.width, rect.height)) {
        source = mirrors_[j]->View();
      }
    }
    if (source) {
      mirror.UseFramesOf(source);
      continue;
    }
    const bool had_view = mirror.View() != nullptr;
    TWin32PageView* v = mirror.UseOwnView();
    v->OnFrameChanged = [this, v](const pageview::Damage& damage) { FrameChanged(v, damage); };
    PlaceView(*v, rect);
    if (!had_view || resized) Refit(*v, rect, pageview::TransitionChoice{});
  }
}

}  // namespace brelinde

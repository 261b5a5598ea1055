#include "shells/wayland/LayerShowWindow.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <cstdio>

#include "protocol/ScreenSaver.h"
#include "shells/wayland/ShowOutputs.h"

namespace brelinde::wayland {
namespace {

// Linux's input event codes of the three buttons that end a show.
constexpr uint32_t kButtonLeft = 0x110;
constexpr uint32_t kButtonRight = 0x111;
constexpr uint32_t kButtonMiddle = 0x112;
constexpr int kWheelDelta = 120;

int32_t MakeLParam(int x, int y) {
  return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) |
                              (static_cast<uint32_t>(x) & 0xFFFF));
}

}  // namespace

LayerShowWindow::LayerShowWindow() {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (form_) Guarded([this] { form_->TimerTick(); });
  });
}

LayerShowWindow::~LayerShowWindow() = default;

void LayerShowWindow::SetBounds(int left, int top, int width, int height) {
  // Bounds that change nothing keep the maximised state (the creation handler sets the height to
  // the client height).
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  maximized_ = false;
  left_ = left, top_ = top, width_ = width, height_ = height;
}

void LayerShowWindow::Maximize() {
  maximized_ = true;
  left_ = top_ = 0;
  width_ = screen_width_;
  height_ = screen_height_;
}

void LayerShowWindow::SetScreenSize(int width, int height) {
  screen_width_ = width;
  screen_height_ = height;
  if (maximized_) Maximize();
}

void LayerShowWindow::ShowModal() {
  if (quit_posted_) return;  // stopped before it was shown
  running_ = true;
  UpdateTimer();
  active_ = true;
  Dispatch(WM_ACTIVATE, WA_ACTIVE, 0);
  for (;;) {
    if (quit_posted_) break;
    if (close_requested_) {
      close_requested_ = false;
      bool closed = true;
      Guarded([&] { closed = form_->DoClose(); });
      if (closed) break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  running_ = false;
  UpdateTimer();
}

void LayerShowWindow::Dispatch(uint32_t msg, uint32_t wparam, int32_t lparam) {
  if (!form_) return;
  TMessage message{msg, wparam, lparam, 0};
  Guarded([&] { form_->Perform(message); });
}

void LayerShowWindow::ShowError(const std::exception& e) {
  if (stopping_ || !show_error_box_) {
    std::fprintf(stderr, "brelinde: %s\n", e.what());
    return;
  }
  // The box is a window: it shows over the surfaces only once they lie below the windows.
  if (outputs_) outputs_->SetLowered(true);
  show_error_box_(e);
  if (outputs_) outputs_->SetLowered(false);
}

void LayerShowWindow::Stop(const std::function<void()>& finish) {
  stopping_ = true;
  Guarded(finish);
  if (close_error_boxes_) close_error_boxes_();
  PostQuitMessage(0);
}

void LayerShowWindow::Close() {
  close_requested_ = true;
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

void LayerShowWindow::PostQuitMessage(int) {
  quit_posted_ = true;
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

void LayerShowWindow::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void LayerShowWindow::SetTimer(int interval_ms, bool enabled) {
  timer_interval_ = interval_ms;
  timer_enabled_ = enabled;
  UpdateTimer();
}

void LayerShowWindow::UpdateTimer() {
  // Ticks start with the modal run, after the first activation.
  if (running_ && timer_enabled_ && timer_interval_ > 0) {
    if (!timer_.isActive() || timer_.interval() != timer_interval_) timer_.start(timer_interval_);
  } else {
    timer_.stop();
  }
}

int32_t LayerShowWindow::PointerLParam() const {
  return pointer_ ? MakeLParam(pointer_->x - left_, pointer_->y - top_) : 0;
}

void LayerShowWindow::PointerAt(wl_surface* surface, double x, double y, bool entered) {
  const std::optional<pageview::Rect> place = outputs_ ? outputs_->PlaceOf(surface) : std::nullopt;
  if (!place) return;
  const TPoint at{place->x + static_cast<int32_t>(x), place->y + static_cast<int32_t>(y)};
  const bool first = !pointer_;
  pointer_ = at;
  // A surface that appears under the pointer gets an enter without any motion: that only tells
  // where the pointer was all along, so moves are measured from there.
  if (first && entered) {
    StartCursorPos = at;
    return;
  }
  Dispatch(WM_MOUSEMOVE, 0, PointerLParam());
}

void LayerShowWindow::PointerButton(uint32_t button, bool pressed) {
  uint32_t msg = 0;
  switch (button) {
    case kButtonLeft:
      msg = WM_LBUTTONDOWN;
      break;
    case kButtonRight:
      msg = WM_RBUTTONDOWN;
      break;
    case kButtonMiddle:
      msg = WM_MBUTTONDOWN;
      break;
    default:
      msg = WM_XBUTTONDOWN;
      break;
  }
  // Each button's up message follows its down message.
  if (!pressed) ++msg;
  Dispatch(msg, 0, PointerLParam());
}

void LayerShowWindow::PointerWheel(int steps) {
  const auto delta = static_cast<uint32_t>((steps * kWheelDelta) & 0xFFFF) << 16;
  Dispatch(WM_MOUSEWHEEL, delta, PointerLParam());
}

void LayerShowWindow::Key(bool pressed) {
  // The show reads no key code: any key ends it.
  Dispatch(pressed ? WM_KEYDOWN : WM_KEYUP, 0, pressed ? 1 : static_cast<int32_t>(0xC0000001u));
}

void LayerShowWindow::KeyboardFocus(wl_surface* surface, bool entered) {
  // Only the show's own surface holds the keyboard; another client taking it (a locker, an
  // error box) deactivates the show. A surface whose output goes loses the keyboard as it is
  // closed: the show only moves. So the loss is judged once the events that came with it are
  // handled.
  if (!outputs_ || surface != outputs_->ShowSurface()) return;
  has_keyboard_ = entered;
  keyboard_surface_ = outputs_->ShowSurfaceNumber();
  QTimer::singleShot(0, &context_, [this] { UpdateActivation(); });
}

void LayerShowWindow::UpdateActivation() {
  if (!running_ || !outputs_ || keyboard_surface_ != outputs_->ShowSurfaceNumber() ||
      outputs_->ShowSurfaceClosed())
    return;
  if (has_keyboard_ == active_) return;
  active_ = has_keyboard_;
  Dispatch(WM_ACTIVATE, active_ ? WA_ACTIVE : WA_INACTIVE, 0);
}

}  // namespace brelinde::wayland

#include "shells/wayland/LayerShowWindow.h"

#include <QTimer>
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

TLayerShowWindow::TLayerShowWindow() = default;

TLayerShowWindow::~TLayerShowWindow() = default;

void TLayerShowWindow::SetBounds(int left, int top, int width, int height) {
  // Bounds that change nothing keep the maximised state (the creation handler sets the height to
  // the client height).
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  maximized_ = false;
  left_ = left, top_ = top, width_ = width, height_ = height;
}

void TLayerShowWindow::Maximize() {
  maximized_ = true;
  left_ = top_ = 0;
  width_ = screen_width_;
  height_ = screen_height_;
}

void TLayerShowWindow::SetScreenSize(int width, int height) {
  screen_width_ = width;
  screen_height_ = height;
  if (maximized_) Maximize();
}

void TLayerShowWindow::ShowModal() {
  if (loop_.QuitPosted()) return;  // stopped before it was shown
  active_ = true;
  loop_.Run();
}

void TLayerShowWindow::ShowError(const std::exception& e) {
  if (loop_.Stopping() || !show_error_box_) {
    std::fprintf(stderr, "brelinde: %s\n", e.what());
    return;
  }
  // The box is a window: it shows over the surfaces only once they lie below the windows.
  if (outputs_) outputs_->SetLowered(true);
  show_error_box_(e);
  if (outputs_) outputs_->SetLowered(false);
}

void TLayerShowWindow::Stop(const std::function<void()>& finish) {
  loop_.Stop(finish, close_error_boxes_);
}

int32_t TLayerShowWindow::PointerLParam() const {
  return pointer_ ? MakeLParam(pointer_->x - left_, pointer_->y - top_) : 0;
}

void TLayerShowWindow::PointerAt(wl_surface* surface, double x, double y, bool entered) {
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
  loop_.Dispatch(WM_MOUSEMOVE, 0, PointerLParam());
}

void TLayerShowWindow::PointerButton(uint32_t button, bool pressed) {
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
  loop_.Dispatch(msg, 0, PointerLParam());
}

void TLayerShowWindow::PointerWheel(int steps) {
  const auto delta = static_cast<uint32_t>((steps * kWheelDelta) & 0xFFFF) << 16;
  loop_.Dispatch(WM_MOUSEWHEEL, delta, PointerLParam());
}

void TLayerShowWindow::Key(bool pressed) {
  // The show reads no key code: any key ends it.
  loop_.Dispatch(pressed ? WM_KEYDOWN : WM_KEYUP, 0,
                 pressed ? 1 : static_cast<int32_t>(0xC0000001u));
}

void TLayerShowWindow::KeyboardFocus(wl_surface* surface, bool entered) {
  // Only the show's own surface holds the keyboard; another client taking it (a locker, an
  // error box) deactivates the show. A surface whose output goes loses the keyboard as it is
  // closed: the show only moves. So the loss is judged once the events that came with it are
  // handled.
  if (!outputs_ || surface != outputs_->ShowSurface()) return;
  has_keyboard_ = entered;
  keyboard_surface_ = outputs_->ShowSurfaceNumber();
  QTimer::singleShot(0, &context_, [this] { UpdateActivation(); });
}

void TLayerShowWindow::UpdateActivation() {
  if (!loop_.Running() || !outputs_ || keyboard_surface_ != outputs_->ShowSurfaceNumber() ||
      outputs_->ShowSurfaceClosed())
    return;
  if (has_keyboard_ == active_) return;
  active_ = has_keyboard_;
  loop_.Dispatch(WM_ACTIVATE, active_ ? WA_ACTIVE : WA_INACTIVE, 0);
}

}  // namespace brelinde::wayland

/*
 * Turns pages into frames on Wayland surfaces. The engine hands render jobs to the worker thread,
 * and the worker's results come back through the receiver's queue to the user-interface thread.
 * There the engine accepts them, and the frame goes to every added surface at the view's offset
 * plus its visible part. A transition advances one step per frame callback of the first surface in
 * the list, and nothing else drives it. Each geometry or visibility change, and each surface
 * added, repaints the whole frame.
 */
#include "shells/wayland/SurfaceView.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

#include "shells/wayland/LayerSurface.h"

namespace brelinde::wayland {
namespace {

// The first 32-bit draw goes into the high half and the second is XORed into the low half, giving
// the engine a 64-bit seed.
uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

// Damage marked full makes a surface redraw its entire frame instead of only the changed parts.
pageview::Damage WholeFrame() {
  pageview::Damage damage;
  damage.full = true;
  return damage;
}

}  // namespace

SurfaceView::SurfaceView()
    : engine_([this](pageview::RenderJob job) { worker_->Post(std::move(job)); }, FreshSeed()) {
  // The worker reports on its own thread; the result is handed to the user-interface thread.
  worker_ = std::make_unique<pageview::RenderWorker>([this](pageview::RenderResult result) {
    // The shared pointer lets the copyable queued lambda carry the result to the receiver's thread
    // without copying the result itself.
    auto shared = std::make_shared<pageview::RenderResult>(std::move(result));
    QMetaObject::invokeMethod(
        &receiver_, [this, shared] { OnResult(std::move(*shared)); }, Qt::QueuedConnection);
  });
}

SurfaceView::~SurfaceView() {
  // Stop the worker first: a result it hands over must not outlive the view.
  worker_.reset();
  // Each surface drops its pending frame callback and is shown nothing, so none of them uses this
  // view after it is gone.
  for (LayerSurface* s : surfaces_) {
    s->CancelFrame();
    s->Show(nullptr, 0, 0, WholeFrame());
  }
}

double SurfaceView::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SurfaceView::SetWindowSize(int width, int height) {
  window_width_ = width;
  window_height_ = height;
  UpdateGeometry();
}

void SurfaceView::AddSurface(LayerSurface* surface) {
  // A surface added twice is ignored. A new one shows the current frame at once; if it is the only
  // surface while a transition plays, it starts the pacing.
  if (std::find(surfaces_.begin(), surfaces_.end(), surface) != surfaces_.end()) return;
  surfaces_.push_back(surface);
  const pageview::Frame& frame = engine_.Display();
  const pageview::Rect& v = engine_.Geometry().visible;
  surface->Show(visible_ && !frame.Empty() ? &frame : nullptr, left_ + v.x, top_ + v.y,
                WholeFrame());
  if (surfaces_.size() == 1 && engine_.Animating()) RequestFrame();
}

void SurfaceView::RemoveSurface(LayerSurface* surface) {
  const auto it = std::find(surfaces_.begin(), surfaces_.end(), surface);
  if (it == surfaces_.end()) return;
  const bool lead = it == surfaces_.begin();
  surface->CancelFrame();
  surfaces_.erase(it);
  // The frames were paced by this one: the next surface paces them now.
  if (lead && engine_.Animating()) RequestFrame();
}

// The engine's Navigate cuts a playing transition short, so the surfaces repaint and listeners
// hear that it finished.
void SurfaceView::EndedAtOnce(bool was_animating) {
  if (!was_animating) return;
  PresentAll();  // the transition was finished at once
  if (OnTransitionFinished) OnTransitionFinished();
}

void SurfaceView::Navigate(const std::string& path) {
  const bool was_animating = engine_.Animating();
  engine_.Navigate(path);
  EndedAtOnce(was_animating);
  if (OnNavigated) OnNavigated(path);
}

void SurfaceView::Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice) {
  const bool was_animating = engine_.Animating();
  engine_.Navigate(std::move(page), choice);
  EndedAtOnce(was_animating);
}

void SurfaceView::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  PresentAll();
}

void SurfaceView::SetGeometry(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left, top_ = top, width_ = width, height_ = height;
  UpdateGeometry();
}

// Example: left_ -10, width_ 100 and a window 50 wide give visible x 10 and width 50. The frame is
// then placed at left_ + 10 = 0. A view wholly outside the window gets its width and height
// clamped to 0.
void SurfaceView::UpdateGeometry() {
  // Only the part inside the window can show: frames cover exactly that part.
  const pageview::Rect visible =
      pageview::Intersect({0, 0, width_, height_}, {-left_, -top_, window_width_, window_height_});
  const pageview::ViewGeometry g{width_, height_,
                                 pageview::Rect{visible.x, visible.y, std::max(0, visible.width),
                                                std::max(0, visible.height)}};
  if (g == engine_.Geometry()) return;
  const bool was_animating = engine_.Animating();
  engine_.SetGeometry(g);
  // A geometry change during a transition is reported as that transition's end.
  if (was_animating && OnTransitionFinished) OnTransitionFinished();
  PresentAll();
}

void SurfaceView::OnResult(pageview::RenderResult result) {
  if (!engine_.Accept(std::move(result), Now())) return;
  // One commit carries the frame and the request for the next.
  if (engine_.Animating()) RequestFrame(true);
  Present(engine_.Changed());
  if (OnPageShown) OnPageShown();
}

void SurfaceView::RequestFrame(bool show_follows) {
  // With no surface, nothing paces frames until AddSurface or RemoveSurface requests one again.
  if (surfaces_.empty()) return;
  surfaces_.front()->RequestFrame([this] { NextFrame(); }, show_follows);
}

void SurfaceView::NextFrame() {
  // A callback that arrives after the transition has ended does nothing.
  if (!engine_.Animating()) return;
  const bool playing = engine_.Advance(Now());
  if (playing) RequestFrame(true);
  Present(engine_.Changed());
  // The end is reported only after its last frame has been presented.
  if (!playing && OnTransitionFinished) OnTransitionFinished();
}

void SurfaceView::Present(const pageview::Damage& damage) {
  const pageview::Frame& frame = engine_.Display();
  const pageview::Rect& v = engine_.Geometry().visible;
  for (LayerSurface* s : surfaces_)
    s->Show(visible_ && !frame.Empty() ? &frame : nullptr, left_ + v.x, top_ + v.y, damage);
}

void SurfaceView::PresentAll() { Present(WholeFrame()); }

}  // namespace brelinde::wayland

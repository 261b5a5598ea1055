#include "shells/qt/PageView.h"

#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <utility>

#include "platform/StartupTrace.h"

namespace brelinde {
namespace {

// The first page of the process has arrived (for the start-up trace).
bool g_page_rendered = false;

uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

QImage ImageOf(const pageview::Frame& frame) {
  return QImage(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height,
                static_cast<qsizetype>(frame.width) * 4, QImage::Format_RGB32);
}

}  // namespace

PageView::PageView(QWidget* parent)
    : QWidget(parent),
      engine_([this](pageview::RenderJob job) { worker_->Post(std::move(job)); }, FreshSeed()) {
  // The worker reports on its own thread; the result is handed to the user-interface thread.
  worker_ = std::make_unique<pageview::RenderWorker>([this](pageview::RenderResult result) {
    auto shared = std::make_shared<pageview::RenderResult>(std::move(result));
    QMetaObject::invokeMethod(
        this, [this, shared] { OnResult(std::move(*shared)); }, Qt::QueuedConnection);
  });
  // Every pixel is painted from the frames; input belongs to the window beneath.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::NoContextMenu);
  frame_timer_.setSingleShot(true);
  frame_timer_.setTimerType(Qt::PreciseTimer);
  connect(&frame_timer_, &QTimer::timeout, this, &PageView::RenderFrame);
  WatchParent();
  UpdateGeometry();
}

PageView::~PageView() {
  // Stop the worker first: a result it hands over must not outlive the widget.
  worker_.reset();
  // Filters of a deleted object are dropped by the objects they watch; the parent's is removed
  // here for a parent that lives on.
  if (watched_parent_) watched_parent_->removeEventFilter(this);
}

double PageView::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PageView::Navigate(const std::string& path) {
  const bool was_animating = engine_.Animating();
  engine_.Navigate(path);
  if (was_animating) {
    RepaintWhole();  // the transition was finished at once
    emit TransitionFinished();
  }
  emit Navigated(QString::fromStdString(path));
}

void PageView::Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice) {
  const bool was_animating = engine_.Animating();
  engine_.Navigate(std::move(page), choice);
  if (was_animating) {
    RepaintWhole();
    emit TransitionFinished();
  }
}

QRect PageView::DisplayRect() const {
  const pageview::Rect& v = engine_.Geometry().visible;
  const pageview::Frame& frame = engine_.Display();
  return QRect(v.x, v.y, frame.width, frame.height);
}

QImage PageView::Snapshot() const { return ImageOf(engine_.Display()).copy(); }

void PageView::WatchFamily(QWidget* parent, bool on) {
  // The siblings too: one that shows, hides or moves may paint over the view or uncover it.
  if (!parent) return;
  for (QObject* object : parent->children() + QObjectList{parent}) {
    if (!object || object == this) continue;
    if (on) {
      object->installEventFilter(this);
    } else {
      object->removeEventFilter(this);
    }
  }
}

void PageView::WatchParent() {
  QWidget* parent = parentWidget();
  if (parent == watched_parent_) return;
  WatchFamily(watched_parent_, false);
  watched_parent_ = parent;
  WatchFamily(parent, true);
  painter_.Forget();
}

void PageView::UpdateGeometry() {
  // Only the part inside the parent can show: frames cover exactly that part.
  QRect visible = rect();
  if (QWidget* parent = parentWidget()) visible &= parent->rect().translated(-pos());
  const pageview::ViewGeometry g{
      width(), height(),
      pageview::Rect{visible.x(), visible.y(), std::max(0, visible.width()),
                     std::max(0, visible.height())}};
  if (g == engine_.Geometry()) return;
  const bool was_animating = engine_.Animating();
  engine_.SetGeometry(g);
  if (was_animating) emit TransitionFinished();
  // Pixels listed for the frames of the old size mean nothing at the new one.
  painter_.DropScattered();
  RepaintWhole();
}

void PageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateGeometry();
}

void PageView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  UpdateGeometry();
}

void PageView::hideEvent(QHideEvent* event) {
  // A hidden window's backing store need not keep what it held.
  painter_.Forget();
  QWidget::hideEvent(event);
}

bool PageView::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    WatchParent();
    UpdateGeometry();
  }
  return QWidget::event(event);
}

void PageView::OnResult(pageview::RenderResult result) {
  if (!engine_.Accept(std::move(result), Now())) return;
  TraceStartupOnce("first page rendered", g_page_rendered);
  UpdateChanged(false);
  emit PageShown();
  if (engine_.Animating()) {
    last_frame_ = Now();
    ++frames_rendered_;  // Accept rendered frame 0
    RequestFrame();
  }
}

void PageView::RequestFrame() {
  // Frames come from a precise timer at the screen's refresh rate, and each is painted at once:
  // one wake-up per frame. (Qt's xcb platform paces update requests by a short timer, not by
  // the vertical blank, so waiting for them would only wake the program more often.)
  const QScreen* shown_on = screen();
  const double hz = shown_on && shown_on->refreshRate() > 1 ? shown_on->refreshRate() : 60.0;
  frame_interval_ = 1.0 / hz;
  next_frame_ = last_frame_ + frame_interval_;
  ScheduleFrame();
}

void PageView::ScheduleFrame() {
  const double wait = std::ceil((next_frame_ - Now()) * 1000);
  frame_timer_.start(static_cast<int>(std::clamp(wait, 0.0, 1000.0)));
}

void PageView::RenderFrame() {
  if (!engine_.Animating()) return;
  const double now = Now();
  last_frame_ = now;
  const bool playing = engine_.Advance(now);
  if (playing) ++frames_rendered_;
  UpdateChanged(true);
  if (playing) {
    // On the schedule, unless a frame came more than a period late.
    next_frame_ += frame_interval_;
    if (next_frame_ < now) next_frame_ = now + frame_interval_;
    ScheduleFrame();
  } else {
    emit TransitionFinished();
  }
}

void PageView::UpdateChanged(bool now) {
  // Only what the frame changed goes to the backing store and on to the X server.
  const pageview::Rect& v = engine_.Geometry().visible;
  painter_.Changed(engine_.Changed(), QRect(v.x, v.y, v.width, v.height), now);
  emit FrameChanged(engine_.Changed(), now);
}

void PageView::RepaintWhole() {
  painter_.Repaint(rect());
  emit FrameChanged(pageview::Damage::Whole(), false);
}

bool PageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_parent_ && event->type() == QEvent::Resize) {
    UpdateGeometry();
  } else if (watched == watched_parent_ &&
             (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
    // A widget that came or went may have painted over the view.
    painter_.Forget();
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (event->type() == QEvent::ChildAdded && child != this) child->installEventFilter(this);
  } else if (watched != watched_parent_ && watched->parent() == watched_parent_ &&
             (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
              event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    painter_.Forget();
  }
  return QWidget::eventFilter(watched, event);
}

void PageView::paintEvent(QPaintEvent* event) {
  ++paints_;
  static bool traced = false;
  if (g_page_rendered) TraceStartupOnce("first page painted", traced);
  const pageview::Rect& v = engine_.Geometry().visible;
  painter_.Paint(*event, engine_.Display(), QPoint(v.x, v.y));
}

}  // namespace brelinde

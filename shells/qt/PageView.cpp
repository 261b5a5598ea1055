#include "shells/qt/PageView.h"

#include <QBackingStore>
#include <QChildEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

namespace brelinde {
namespace {

uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

// More rectangles than this are sent as their bounding rectangle: the toolkit flushes and the X
// server draws a region rectangle by rectangle.
constexpr size_t kMaxDamageRects = 256;

// A dissolve's frame changes a small share of the pixels, scattered over all rows: painting the
// rows whole would copy the view for every frame. Up to this share of the view they are written
// one by one into the window's backing store instead.
constexpr size_t kScatteredShare = 16;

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
    Repaint(rect());  // the transition was finished at once
    emit TransitionFinished();
  }
  emit Navigated(QString::fromStdString(path));
}

void PageView::Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice) {
  const bool was_animating = engine_.Animating();
  engine_.Navigate(std::move(page), choice);
  if (was_animating) {
    Repaint(rect());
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
  store_holds_ = QRegion();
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
  scattered_.clear();
  scattered_band_ = QRect();
  Repaint(rect());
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
  store_holds_ = QRegion();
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
  const pageview::Damage& damage = engine_.Changed();
  const pageview::Rect& v = engine_.Geometry().visible;
  const auto ask = [&](const QRegion& region) {
    if (now) {
      repaint(region);
    } else {
      update(region);
    }
  };
  if (damage.full) {
    pending_ += QRect(v.x, v.y, v.width, v.height);
    ask(QRect(v.x, v.y, v.width, v.height));
    return;
  }
  if (damage.rects.empty()) return;
  QRect bounds;
  QRegion region;
  for (const pageview::Rect& r : damage.rects) {
    const QRect rect(v.x + r.x, v.y + r.y, r.width, r.height);
    bounds |= rect;
    if (damage.rects.size() <= kMaxDamageRects) region += rect;
  }
  if (damage.rects.size() > kMaxDamageRects) region = bounds;
  const size_t limit =
      static_cast<size_t>(v.width) * static_cast<size_t>(v.height) / kScatteredShare;
  if (!damage.pixels.empty() && scattered_.size() + damage.pixels.size() <= limit) {
    scattered_.insert(scattered_.end(), damage.pixels.begin(), damage.pixels.end());
    scattered_band_ |= bounds;
    ask(region);
    return;
  }
  // Too many to write one by one: the pixels listed so far go with their rows, too.
  pending_ += scattered_band_;
  pending_ += region;
  scattered_.clear();
  scattered_band_ = QRect();
  ask(region);
}

void PageView::Repaint(const QRegion& region) {
  pending_ += region;
  update(region);
}

QImage* PageView::StoreImage(const QPainter& painter) {
  // The window's widgets paint straight into its backing store, each at its place in the window.
  QBackingStore* store = backingStore();
  QPaintEngine* engine = painter.paintEngine();
  if (!store || !engine || !engine->paintDevice() ||
      engine->paintDevice() != store->paintDevice() ||
      engine->paintDevice()->devType() != QInternal::Image)
    return nullptr;
  auto* image = static_cast<QImage*>(engine->paintDevice());
  const StoreKey key{store, image->constBits(), image->size(), image->bytesPerLine(),
                     mapTo(window(), QPoint(0, 0))};
  if (!(key == store_key_)) {
    store_key_ = key;
    store_holds_ = QRegion();
  }
  return image;
}

bool PageView::Overlapped() const {
  for (const QObject* child : children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && !widget->isWindow() && widget->isVisible()) return true;
  }
  if (const QWidget* parent = parentWidget()) {
    for (const QObject* child : parent->children()) {
      const auto* widget = qobject_cast<const QWidget*>(child);
      if (widget && widget != this && !widget->isWindow() && widget->isVisible() &&
          widget->geometry().intersects(geometry()))
        return true;
    }
  }
  return false;
}

bool PageView::WriteScattered(QImage& store, const QRegion& region) {
  if (scattered_.empty()) return false;
  if (Overlapped()) {
    // What the store holds of the view may be another widget's.
    store_holds_ = QRegion();
    return false;
  }
  const pageview::Frame& frame = engine_.Display();
  const pageview::Rect& v = engine_.Geometry().visible;
  // The store must hold the last paint around the pixels, and this paint must send all of them
  // on.
  const QRegion alone = QRegion(scattered_band_) - pending_;
  if (!(alone - store_holds_).isEmpty() || !(QRegion(scattered_band_) - region).isEmpty() ||
      frame.width != v.width || frame.height != v.height ||
      !store.rect().contains(scattered_band_.translated(store_key_.offset)))
    return false;
  const QPoint origin = store_key_.offset + QPoint(v.x, v.y);
  uchar* const bits = store.bits();
  const qsizetype line = store.bytesPerLine();
  const auto width = static_cast<uint32_t>(frame.width);
  // The pixels lie scattered over the store: each batch's lines are asked for before the batch
  // before is written, so that memory serves many at once.
  constexpr size_t kBatch = 32;
  uint32_t* targets[2][kBatch];
  const auto fetch = [&](size_t at, uint32_t** batch) {
    const size_t count = std::min(kBatch, scattered_.size() - at);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t k = scattered_[at + i];
      const auto y = static_cast<qsizetype>(k / width), x = static_cast<qsizetype>(k % width);
      batch[i] = reinterpret_cast<uint32_t*>(bits + (origin.y() + y) * line) + origin.x() + x;
      __builtin_prefetch(batch[i], 1, 2);
    }
    return count;
  };
  size_t at = 0, count = fetch(at, targets[0]);
  for (size_t b = 0; count > 0; b ^= 1) {
    const size_t next = at + count < scattered_.size() ? fetch(at + count, targets[b ^ 1]) : 0;
    for (size_t i = 0; i < count; ++i) *targets[b][i] = frame.pixels[scattered_[at + i]];
    at += count;
    count = next;
  }
  return true;
}

void PageView::WriteRows(QImage& store, const QRect& part) {
  const pageview::Frame& frame = engine_.Display();
  const pageview::Rect& v = engine_.Geometry().visible;
  uchar* const bits = store.bits();
  const qsizetype line = store.bytesPerLine();
  const QPoint at = store_key_.offset;
  const auto bytes = static_cast<size_t>(part.width()) * 4;
  // A narrow part spans many rows, lines apart: the rows some rows ahead are asked for early.
  constexpr int kAhead = 6;
  const auto row = [&](int y) {
    return reinterpret_cast<uint32_t*>(bits + (at.y() + y) * line) + at.x() + part.x();
  };
  for (int y = part.top(); y <= part.bottom(); ++y) {
    if (y + kAhead <= part.bottom()) {
      __builtin_prefetch(row(y + kAhead), 1, 2);
      __builtin_prefetch(row(y + kAhead) + part.width() - 1, 1, 2);
    }
    std::memcpy(row(y), frame.Row(y - v.y) + (part.x() - v.x), bytes);
  }
}

bool PageView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_parent_ && event->type() == QEvent::Resize) {
    UpdateGeometry();
  } else if (watched == watched_parent_ &&
             (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
    // A widget that came or went may have painted over the view.
    store_holds_ = QRegion();
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (event->type() == QEvent::ChildAdded && child != this) child->installEventFilter(this);
  } else if (watched != watched_parent_ && watched->parent() == watched_parent_ &&
             (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
              event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    store_holds_ = QRegion();
  }
  return QWidget::eventFilter(watched, event);
}

void PageView::paintEvent(QPaintEvent* event) {
  ++paints_;
  QPainter painter(this);
  const pageview::Frame& frame = engine_.Display();
  const pageview::Rect& v = engine_.Geometry().visible;
  QImage* store = StoreImage(painter);
  // Where the store takes the frame's pixels as they are, they are copied in directly.
  const QImage::Format format = store ? store->format() : QImage::Format_Invalid;
  const bool direct =
      store &&
      (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
       format == QImage::Format_ARGB32) &&
      store->devicePixelRatio() == 1 && store->isDetached();
  QRegion whole = event->region();
  // A dissolve's band holds the last frame but for its scattered pixels: those alone are written.
  if (direct && WriteScattered(*store, event->region())) {
    whole -= QRegion(scattered_band_) - pending_;
    ++scattered_paints_;
  }
  if (!frame.Empty()) {
    // Only the parts asked for: a frame of a transition may change a band of a few rows.
    const QImage image = ImageOf(frame);
    const QRect frame_rect(v.x, v.y, frame.width, frame.height);
    for (const QRect& r : whole) {
      const QRect part = r & frame_rect;
      if (part.isEmpty()) continue;
      if (direct && store->rect().contains(part.translated(store_key_.offset))) {
        WriteRows(*store, part);
        continue;
      }
      // Clipped to the one rectangle the toolkit copies the part straight; under the event's
      // clip of many rectangles it would blend span by span, handing the spans to its threads.
      painter.setClipRect(part);
      painter.drawImage(part.topLeft(), image, part.translated(-v.x, -v.y));
    }
    painter.setClipping(false);
  }
  // Outside the visible part (or before the first page) nothing of ours shows; paint it black
  // so that no stale pixels remain anywhere in the widget.
  QRegion rest = event->region() - QRect(v.x, v.y, frame.width, frame.height);
  for (const QRect& r : rest) painter.fillRect(r, Qt::black);
  if (store) {
    // The store now holds what was painted; what was asked for but left out of this paint is
    // not known to be there.
    store_holds_ += event->region();
    store_holds_ -= (pending_ + scattered_band_) - event->region();
    pending_ = QRegion();
    scattered_.clear();
    scattered_band_ = QRect();
  }
}

}  // namespace brelinde

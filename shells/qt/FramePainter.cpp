#include "shells/qt/FramePainter.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

namespace brelinde {
namespace {

// More rectangles than this are sent as their bounding rectangle: the toolkit flushes and the X
// server draws a region rectangle by rectangle.
constexpr size_t kMaxDamageRects = 256;

// A dissolve's frame changes a small share of the pixels, scattered over all rows: painting the
// rows whole would copy the frame for every frame. Up to this share of the frame they are written
// one by one into the window's backing store instead.
constexpr size_t kScatteredShare = 16;

QImage ImageOf(const pageview::Frame& frame) {
  return QImage(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height,
                static_cast<qsizetype>(frame.width) * 4, QImage::Format_RGB32);
}

}  // namespace

void FramePainter::Changed(const pageview::Damage& damage, const QRect& at, bool now) {
  const auto ask = [&](const QRegion& region) {
    if (now) {
      widget_->repaint(region);
    } else {
      widget_->update(region);
    }
  };
  if (damage.full) {
    pending_ += at;
    ask(at);
    return;
  }
  if (damage.rects.empty()) return;
  QRect bounds;
  QRegion region;
  for (const pageview::Rect& r : damage.rects) {
    const QRect rect(at.x() + r.x, at.y() + r.y, r.width, r.height);
    bounds |= rect;
    if (damage.rects.size() <= kMaxDamageRects) region += rect;
  }
  if (damage.rects.size() > kMaxDamageRects) region = bounds;
  const size_t limit =
      static_cast<size_t>(at.width()) * static_cast<size_t>(at.height()) / kScatteredShare;
  if (!damage.pixels.empty() && scattered_.size() + damage.pixels.size() <= limit &&
      (scattered_.empty() || scattered_frame_ == at.size())) {
    scattered_.insert(scattered_.end(), damage.pixels.begin(), damage.pixels.end());
    scattered_band_ |= bounds;
    scattered_frame_ = at.size();
    ask(region);
    return;
  }
  // Too many to write one by one: the pixels listed so far go with their rows, too.
  pending_ += scattered_band_;
  pending_ += region;
  DropScattered();
  ask(region);
}

void FramePainter::Repaint(const QRegion& region) {
  pending_ += region;
  widget_->update(region);
}

void FramePainter::DropScattered() {
  scattered_.clear();
  scattered_band_ = QRect();
}

QImage* FramePainter::StoreImage(const QPainter& painter) {
  // The window's widgets paint straight into its backing store, each at its place in the window.
  QBackingStore* store = widget_->backingStore();
  QPaintEngine* engine = painter.paintEngine();
  if (!store || !engine || !engine->paintDevice() ||
      engine->paintDevice() != store->paintDevice() ||
      engine->paintDevice()->devType() != QInternal::Image)
    return nullptr;
  auto* image = static_cast<QImage*>(engine->paintDevice());
  const StoreKey key{store, image->constBits(), image->size(), image->bytesPerLine(),
                     widget_->mapTo(widget_->window(), QPoint(0, 0))};
  if (!(key == store_key_)) {
    store_key_ = key;
    store_holds_ = QRegion();
  }
  return image;
}

bool FramePainter::Overlapped() const {
  for (const QObject* child : widget_->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && !widget->isWindow() && widget->isVisible()) return true;
  }
  if (widget_->isWindow()) return false;
  if (const QWidget* parent = widget_->parentWidget()) {
    for (const QObject* child : parent->children()) {
      const auto* widget = qobject_cast<const QWidget*>(child);
      if (widget && widget != widget_ && !widget->isWindow() && widget->isVisible() &&
          widget->geometry().intersects(widget_->geometry()))
        return true;
    }
  }
  return false;
}

bool FramePainter::WriteScattered(QImage& store, const QRegion& region,
                                  const pageview::Frame& frame, QPoint at) {
  if (scattered_.empty()) return false;
  if (Overlapped()) {
    // What the store holds of the widget may be another widget's.
    store_holds_ = QRegion();
    return false;
  }
  // The store must hold the last paint around the pixels, and this paint must send all of them
  // on.
  const QRegion alone = QRegion(scattered_band_) - pending_;
  if (!(alone - store_holds_).isEmpty() || !(QRegion(scattered_band_) - region).isEmpty() ||
      QSize(frame.width, frame.height) != scattered_frame_ ||
      !store.rect().contains(scattered_band_.translated(store_key_.offset)))
    return false;
  const QPoint origin = store_key_.offset + at;
  uchar* const bits = store.bits();
  const qsizetype line = store.bytesPerLine();
  const auto width = static_cast<uint32_t>(frame.width);
  // The pixels lie scattered over the store: each batch's lines are asked for before the batch
  // before is written, so that memory serves many at once.
  constexpr size_t kBatch = 32;
  uint32_t* targets[2][kBatch];
  const auto fetch = [&](size_t from, uint32_t** batch) {
    const size_t count = std::min(kBatch, scattered_.size() - from);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t k = scattered_[from + i];
      const auto y = static_cast<qsizetype>(k / width), x = static_cast<qsizetype>(k % width);
      batch[i] = reinterpret_cast<uint32_t*>(bits + (origin.y() + y) * line) + origin.x() + x;
      __builtin_prefetch(batch[i], 1, 2);
    }
    return count;
  };
  size_t done = 0, count = fetch(done, targets[0]);
  for (size_t b = 0; count > 0; b ^= 1) {
    const size_t next = done + count < scattered_.size() ? fetch(done + count, targets[b ^ 1]) : 0;
    for (size_t i = 0; i < count; ++i) *targets[b][i] = frame.pixels[scattered_[done + i]];
    done += count;
    count = next;
  }
  return true;
}

void FramePainter::WriteRows(QImage& store, const QRect& part, const pageview::Frame& frame,
                             QPoint at) {
  uchar* const bits = store.bits();
  const qsizetype line = store.bytesPerLine();
  const QPoint offset = store_key_.offset;
  const auto bytes = static_cast<size_t>(part.width()) * 4;
  // A narrow part spans many rows, lines apart: the rows some rows ahead are asked for early.
  constexpr int kAhead = 6;
  const auto row = [&](int y) {
    return reinterpret_cast<uint32_t*>(bits + (offset.y() + y) * line) + offset.x() + part.x();
  };
  for (int y = part.top(); y <= part.bottom(); ++y) {
    if (y + kAhead <= part.bottom()) {
      __builtin_prefetch(row(y + kAhead), 1, 2);
      __builtin_prefetch(row(y + kAhead) + part.width() - 1, 1, 2);
    }
    std::memcpy(row(y), frame.Row(y - at.y()) + (part.x() - at.x()), bytes);
  }
}

void FramePainter::Paint(const QPaintEvent& event, const pageview::Frame& frame, QPoint at) {
  QPainter painter(widget_);
  QImage* store = StoreImage(painter);
  // Where the store takes the frame's pixels as they are, they are copied in directly.
  const QImage::Format format = store ? store->format() : QImage::Format_Invalid;
  const bool direct =
      store &&
      (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ||
       format == QImage::Format_ARGB32) &&
      store->devicePixelRatio() == 1 && store->isDetached();
  QRegion whole = event.region();
  // A dissolve's band holds the last frame but for its scattered pixels: those alone are written.
  if (direct && WriteScattered(*store, event.region(), frame, at)) {
    whole -= QRegion(scattered_band_) - pending_;
    ++scattered_paints_;
  }
  const QRect frame_rect(at, QSize(frame.width, frame.height));
  if (!frame.Empty()) {
    // Only the parts asked for: a frame of a transition may change a band of a few rows.
    const QImage image = ImageOf(frame);
    for (const QRect& r : whole) {
      const QRect part = r & frame_rect;
      if (part.isEmpty()) continue;
      if (direct && store->rect().contains(part.translated(store_key_.offset))) {
        WriteRows(*store, part, frame, at);
        continue;
      }
      // Clipped to the one rectangle the toolkit copies the part straight; under the event's
      // clip of many rectangles it would blend span by span, handing the spans to its threads.
      painter.setClipRect(part);
      painter.drawImage(part.topLeft(), image, part.translated(-at));
    }
    painter.setClipping(false);
  }
  // Outside the frame (or before the first page) nothing of ours shows; paint it black so that
  // no stale pixels remain anywhere in the widget.
  const QRegion rest = event.region() - frame_rect;
  for (const QRect& r : rest) painter.fillRect(r, Qt::black);
  if (store) {
    // The store now holds what was painted; what was asked for but left out of this paint is
    // not known to be there.
    store_holds_ += event.region();
    store_holds_ -= (pending_ + scattered_band_) - event.region();
    pending_ = QRegion();
    DropScattered();
  }
}

}  // namespace brelinde

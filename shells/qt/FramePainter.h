// Puts a page view's frames on a widget, sending only what changed: the page view's own widget
// and a mirror that shows another view's frames each have one. It asks for repaints of the
// damage a frame reports and, while the window's backing store is known to hold the frame before,
// writes a dissolve's scattered pixels alone into it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "pageview/Compositor.h"
#include "pageview/Frame.h"

class QPaintEvent;
class QPainter;
class QWidget;

namespace brelinde {

class FramePainter {
 public:
  explicit FramePainter(QWidget* widget) : widget_(widget) {}

  // The frame changed by damage (frame coordinates); the frame lies at `at` in the widget. Asked
  // for at once (a frame of a transition) or with the next update.
  void Changed(const pageview::Damage& damage, const QRect& at, bool now);
  // Asks for region (widget coordinates) to be painted whole with the next update.
  void Repaint(const QRegion& region);
  // The frame's size or place changed: pixels listed for the old one mean nothing now.
  void DropScattered();
  // Something else may have painted into the widget's part of the backing store.
  void Forget() { store_holds_ = QRegion(); }

  // Paints what event asks for from frame, which lies at `at` in the widget; black around it.
  void Paint(const QPaintEvent& event, const pageview::Frame& frame, QPoint at);
  // Paints that wrote a dissolve's scattered pixels alone, not the rows they lie in.
  int64_t ScatteredPaints() const { return scattered_paints_; }

 private:
  QImage* StoreImage(const QPainter& painter);
  // True when another widget paints into the widget's part of the backing store: a child of the
  // widget, or a sibling shown over it.
  bool Overlapped() const;
  bool WriteScattered(QImage& store, const QRegion& region, const pageview::Frame& frame,
                      QPoint at);
  void WriteRows(QImage& store, const QRect& part, const pageview::Frame& frame, QPoint at);

  QWidget* widget_;
  int64_t scattered_paints_ = 0;
  // Since the last paint into the window's backing store: what was asked for as whole areas, and
  // the single pixels (frame offsets) a dissolve changed in scattered_band_, when that is all
  // that changed there.
  QRegion pending_;
  std::vector<uint32_t> scattered_;
  QRect scattered_band_;
  QSize scattered_frame_;  // the size of the frame the pixels were listed for
  // The backing store image the last paint went to (where the widget lies in it), and the part
  // of it that holds what the widget showed then: there, only what changed since needs writing.
  struct StoreKey {
    const void* store = nullptr;
    const uchar* bits = nullptr;
    QSize size;
    qsizetype bytes_per_line = 0;
    QPoint offset;
    bool operator==(const StoreKey&) const = default;
  };
  StoreKey store_key_;
  QRegion store_holds_;
};

}  // namespace brelinde

/*
 * Turns a left press and release over a label into a click, and sizes an auto-sized image to its
 * picture.
 */
#include "shells/qt/DialogControls.h"

#include <QMouseEvent>

namespace brelinde {

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QLabel::mousePressEvent(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Decided before pressed_ is cleared; a release outside the label or without a left press on it
  // emits nothing.
  const bool click =
      event->button() == Qt::LeftButton && pressed_ && rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

void TImage::SetAutoSize(bool on) {
  auto_size_ = on;
  if (auto_size_ && !pixmap().isNull()) resize(pixmap().deviceIndependentSize().toSize());
}

void TImage::SetPicture(const QPixmap& picture) {
  setPixmap(picture);
  if (auto_size_) resize(picture.deviceIndependentSize().toSize());
}

}  // namespace brelinde

// Records the area each paint of a widget was asked to cover: shows that a view or a mirror
// repaints only what changed.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace brelinde::test_support {

class PaintAreas : public QObject {
 public:
  explicit PaintAreas(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<int64_t> areas;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      int64_t area = 0;
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
        area += int64_t{r.width()} * r.height();
      areas.push_back(area);
    }
    return false;
  }
};

}  // namespace brelinde::test_support

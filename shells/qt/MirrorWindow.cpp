#include "shells/qt/MirrorWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <exception>

#include "shells/qt/PageView.h"

namespace brelinde {

// ---- MirrorWindow ---------------------------------------------------------------------------

MirrorWindow::MirrorWindow(QWidget* show_window, const QRect& geometry)
    : QWidget(nullptr), show_window_(show_window) {
  // Unmanaged like the show window, and never the active window: the show's input watch ends
  // the show when its own window loses activation.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setWindowTitle(QStringLiteral("Brelinde"));
  setGeometry(geometry);
}

PageView& MirrorWindow::UseOwnView() {
  if (source_) source_->removeEventFilter(this);
  source_ = nullptr;
  if (!view_) {
    view_ = new PageView(this);
    view_->show();
  }
  return *view_;
}

void MirrorWindow::UseFramesOf(MirrorView& frames) {
  // Every view of this shell is a PageView.
  auto* source = static_cast<PageView*>(&frames);
  delete view_;
  view_ = nullptr;
  if (source_ == source) return;
  if (source_) source_->removeEventFilter(this);
  source_ = source;
  if (source_) source_->installEventFilter(this);
  update();
}

bool MirrorWindow::eventFilter(QObject* watched, QEvent* e) {
  // Each frame the source paints, this window paints too.
  if (watched == source_ && e->type() == QEvent::Paint) update();
  return QWidget::eventFilter(watched, e);
}

void MirrorWindow::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  QRect shown;
  if (source_ && !view_) {
    const pageview::Frame& frame = source_->DisplayFrame();
    shown = source_->DisplayRect().translated(source_->pos());
    if (!frame.Empty()) {
      painter.drawImage(
          shown.topLeft(),
          QImage(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height,
                 static_cast<qsizetype>(frame.width) * 4, QImage::Format_RGB32));
    }
  }
  for (const QRect& r : QRegion(e->rect()) - shown) painter.fillRect(r, Qt::black);
}

// Input over a mirror is input to the show: the show window gets it as if it were over it.
bool MirrorWindow::event(QEvent* e) {
  QWidget* show = show_window_;
  switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      if (!show) break;
      auto* m = static_cast<QMouseEvent*>(e);
      QMouseEvent mapped(m->type(), show->mapFromGlobal(m->globalPosition()), m->globalPosition(),
                         m->button(), m->buttons(), m->modifiers());
      QCoreApplication::sendEvent(show, &mapped);
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      if (!show) break;
      QCoreApplication::sendEvent(show, e);
      return true;
    default:
      break;
  }
  return QWidget::event(e);
}

// ---- ShowMirrors ----------------------------------------------------------------------------

namespace {

QRect ToQRect(const pageview::Rect& r) { return {r.x, r.y, r.width, r.height}; }
pageview::Rect FromQRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

ShowMirrors::ShowMirrors(QWidget* show_window, PageView* show_view, PainterHook on_painter)
    : show_window_(show_window), show_view_(show_view), on_painter_(std::move(on_painter)) {
  connect(&watch_, &MonitorWatch::Changed, this, &ShowMirrors::Arrange);
  connect(show_view, &PageView::Navigated, this,
          [this](const QString& path) { set_.Navigated(path.toStdString()); });
  connect(show_view, &PageView::PageShown, this, [this] { set_.Shown(); });
  Arrange();
}

ShowMirrors::~ShowMirrors() = default;

void ShowMirrors::Arrange() {
  if (!show_window_ || !show_view_) return;
  const MonitorLayout layout = ArrangeMonitors(watch_.Monitors());
  ShowLayout show_layout{FromQRect(layout.primary), {}};
  for (const QRect& other : layout.others) show_layout.others.push_back(FromQRect(other));
  set_.Arrange(show_layout);
}

pageview::Rect ShowMirrors::ShowWindowGeometry() const {
  return FromQRect(show_window_->geometry());
}

void ShowMirrors::SetShowWindowGeometry(const pageview::Rect& geometry) {
  show_window_->setGeometry(ToQRect(geometry));
}

std::unique_ptr<Mirror> ShowMirrors::MakeMirror(int, const pageview::Rect& geometry) {
  return std::make_unique<MirrorWindow>(show_window_, ToQRect(geometry));
}

void ShowMirrors::Placed(Mirror& placed, int number) {
  auto& mirror = static_cast<MirrorWindow&>(placed);
  if (on_painter_) {
    QWidget* painter = mirror.View() ? static_cast<QWidget*>(mirror.View()) : &mirror;
    on_painter_(painter, number);
  }
  if (!mirror.isVisible()) mirror.show();
  mirror.raise();
}

void ShowMirrors::Arranged() { show_window_->raise(); }

}  // namespace brelinde

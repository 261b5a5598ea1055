#include "shells/qt/MirrorWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <exception>

#include "shells/qt/PageView.h"

namespace brelinde {

// ---- MirrorWindow ---------------------------------------------------------------------------

MirrorWindow::MirrorWindow(QWidget* show_window, const QRect& geometry)
    : QWidget(nullptr), show_window_(show_window), placed_(geometry) {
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

pageview::Rect MirrorWindow::Geometry() const {
  const QRect r = OnQtWayland() ? placed_ : geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void MirrorWindow::SetGeometry(const pageview::Rect& r) {
  placed_ = QRect(r.x, r.y, r.width, r.height);
  setGeometry(placed_);
  if (OnQtWayland()) MoveToOutput(this, placed_);
}

PageView& MirrorWindow::UseOwnView() {
  disconnect(source_changes_);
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
  disconnect(source_changes_);
  source_ = source;
  if (source_) {
    source_changes_ =
        connect(source_, &PageView::FrameChanged, this,
                [this](const pageview::Damage& damage, bool now) { SourceChanged(damage, now); });
  }
  painter_.Repaint(rect());
}

QRect MirrorWindow::FrameRect() const { return source_->DisplayRect().translated(source_->pos()); }

void MirrorWindow::SourceChanged(const pageview::Damage& damage, bool now) {
  if (view_ || !source_) return;
  if (damage.full) {
    // A new page or size: the frame may have moved or shrunk, so the black round it is painted
    // again too.
    painter_.DropScattered();
    painter_.Repaint(rect());
    return;
  }
  const pageview::Frame& frame = source_->DisplayFrame();
  const QRect at = FrameRect();
  pageview::ScaleDamage(damage, frame.width, frame.height, at.width(), at.height(), scaled_);
  painter_.Changed(scaled_, at, now);
}

void MirrorWindow::paintEvent(QPaintEvent* e) {
  // A mirror with a page view of its own leaves the frames to that view: black here.
  static const pageview::Frame kNoFrame;
  const bool painting = source_ && !view_;
  painter_.Paint(*e, painting ? source_->DisplayFrame() : kNoFrame,
                 painting ? FrameRect().topLeft() : QPoint());
}

void MirrorWindow::hideEvent(QHideEvent* event) {
  // A hidden window's backing store need not keep what it held.
  painter_.Forget();
  QWidget::hideEvent(event);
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
    case QEvent::Enter: {
      // On Wayland an enter is the first the show may learn of the pointer: the show window is
      // told of one over a mirror too.
      if (!show || !OnQtWayland()) break;
      auto* enter = static_cast<QEnterEvent*>(e);
      const QPointF at = show->mapFromGlobal(enter->globalPosition());
      QEnterEvent mapped(at, at, enter->globalPosition());
      QCoreApplication::sendEvent(show, &mapped);
      break;
    }
    case QEvent::WindowDeactivate: {
      // On Wayland a mirror may have had the keyboard: when it leaves the show's windows
      // altogether, the show window loses it as if it had had it.
      const QWidget* now = QApplication::activeWindow();
      if (show && OnQtWayland() && now != show && dynamic_cast<const MirrorWindow*>(now) == nullptr)
        QCoreApplication::sendEvent(show, e);
      break;
    }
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
  // On Wayland a window's geometry is the compositor's: the show window was made for this output.
  if (OnQtWayland()) show_placed_ = show_window->geometry();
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
  if (OnQtWayland()) return FromQRect(show_placed_);
  return FromQRect(show_window_->geometry());
}

void ShowMirrors::SetShowWindowGeometry(const pageview::Rect& geometry) {
  show_window_->setGeometry(ToQRect(geometry));
  if (!OnQtWayland()) return;
  show_placed_ = ToQRect(geometry);
  MoveToOutput(show_window_, show_placed_);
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
  if (OnQtWayland()) {
    // Every output gets a full-screen window of its own; the compositor stacks them.
    if (!mirror.isVisible()) mirror.showFullScreen();
    return;
  }
  if (!mirror.isVisible()) mirror.show();
  mirror.raise();
}

void ShowMirrors::Arranged() { show_window_->raise(); }

}  // namespace brelinde

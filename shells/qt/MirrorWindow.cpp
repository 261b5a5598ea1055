#include "shells/qt/MirrorWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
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

PageView* MirrorWindow::UseOwnView() {
  disconnect(source_changes_);
  source_ = nullptr;
  if (!view_) {
    view_ = new PageView(this);
    view_->show();
  }
  return view_;
}

void MirrorWindow::UseFramesOf(PageView* source) {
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
    default:
      break;
  }
  return QWidget::event(e);
}

// ---- ShowMirrors ----------------------------------------------------------------------------

ShowMirrors::ShowMirrors(QWidget* show_window, PageView* show_view, PainterHook on_painter)
    : show_window_(show_window), show_view_(show_view), on_painter_(std::move(on_painter)) {
  connect(&watch_, &MonitorWatch::Changed, this,
          [this] { Arrange(ArrangeMonitors(watch_.Monitors())); });
  connect(show_view, &PageView::Navigated, this, &ShowMirrors::Navigated);
  // The mirrors' transitions keep in step with the show's, however late their pages arrive.
  connect(show_view, &PageView::PageShown, this, [this] {
    if (!show_view_->Animating()) return;
    for (const auto& mirror : mirrors_) {
      if (PageView* view = mirror->View()) view->SyncTransitionStart(show_view_->TransitionStart());
    }
  });
  Arrange(ArrangeMonitors(watch_.Monitors()));
}

ShowMirrors::~ShowMirrors() = default;

void ShowMirrors::PlaceView(PageView* view, const QWidget* window) const {
  // As the show placed its own view: the same overhang round the window.
  const QSize overhang = show_view_->size() - show_window_->size();
  const QRect want(show_view_->pos(), window->size() + overhang);
  if (view->geometry() != want) view->setGeometry(want);
}

void ShowMirrors::Refit(PageView* view, const QWidget* window,
                        const pageview::TransitionChoice& choice) const {
  if (last_page_.empty()) return;
  try {
    view->Follow(PageForWindow(last_page_, window->width(), window->height()), choice);
  } catch (const std::exception&) {
    // The page file is gone (the show is ending): the view keeps what it shows.
  }
}

void ShowMirrors::Navigated(const QString& path) {
  last_page_ = path.toStdString();
  const pageview::TransitionChoice choice = show_view_->LastChoice();
  for (const auto& mirror : mirrors_) {
    if (PageView* view = mirror->View()) {
      PlaceView(view, mirror.get());
      Refit(view, mirror.get(), choice);
    }
  }
}

void ShowMirrors::Arrange(const MonitorLayout& layout) {
  // With every output off nothing can be seen: the show goes on as it is.
  if (layout.Empty() || !show_window_ || !show_view_) return;
  if (show_window_->geometry() != layout.primary) {
    const QSize grown = layout.primary.size() - show_window_->size();
    show_window_->setGeometry(layout.primary);
    show_view_->resize(show_view_->size() + grown);
    // The page on the screen was written for the old size; the next one is built for the new.
    Refit(show_view_, show_window_, pageview::TransitionChoice{});
  }
  mirrors_.resize(std::min(mirrors_.size(), layout.others.size()));
  for (size_t i = 0; i < layout.others.size(); ++i) {
    const QRect& rect = layout.others[i];
    if (i == mirrors_.size()) {
      mirrors_.push_back(std::make_unique<MirrorWindow>(show_window_, rect));
    }
    MirrorWindow& mirror = *mirrors_[i];
    const bool resized = mirror.size() != rect.size();
    if (mirror.geometry() != rect) mirror.setGeometry(rect);
    // The frames of an earlier window of the same size serve this one too.
    PageView* source = nullptr;
    if (rect.size() == show_window_->size()) source = show_view_;
    for (size_t j = 0; j < i && !source; ++j) {
      if (mirrors_[j]->size() == rect.size() && mirrors_[j]->View()) source = mirrors_[j]->View();
    }
    const bool had_view = mirror.View() != nullptr;
    QWidget* painter = &mirror;
    if (source) {
      mirror.UseFramesOf(source);
    } else {
      PageView* view = mirror.UseOwnView();
      PlaceView(view, &mirror);
      if (!had_view || resized) Refit(view, &mirror, pageview::TransitionChoice{});
      painter = view;
    }
    if (on_painter_) on_painter_(painter, static_cast<int>(i) + 1);
    if (!mirror.isVisible()) mirror.show();
    mirror.raise();
  }
  show_window_->raise();
}

}  // namespace brelinde

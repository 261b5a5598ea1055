#include "shells/qt/ShowWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdio>

#include "platform/Errors.h"
#include "platform/StartupTrace.h"
#include "platform/System.h"
#include "protocol/ScreenSaver.h"
#include "shells/qt/Application.h"
#include "shells/qt/EventTranslation.h"
#include "shells/qt/MirrorWindow.h"
#include "shells/qt/Monitors.h"
#include "shells/qt/X11Windows.h"

namespace brelinde {

// Watches the preview's host window and reports its destruction.
class HostWindowWatch {
 public:
  HostWindowWatch(WindowHandle host, std::function<void()> gone)
      : watch_(static_cast<uint32_t>(host)), gone_(std::move(gone)) {
    if (watch_.Fd() < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(watch_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      if (watch_.Drain()) Gone();
    });
    // Gone before it could be watched: report at the first turn of the loop.
    if (!watch_.Watching()) QTimer::singleShot(0, notifier_.get(), [this] { Gone(); });
  }

 private:
  void Gone() {
    if (reported_) return;
    reported_ = true;
    if (gone_) gone_();
  }

  X11DestroyWatch watch_;
  std::function<void()> gone_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool reported_ = false;
};

TShowWindow::TShowWindow() : QWidget(nullptr) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  grab_retry_.setInterval(50);
  connect(&grab_retry_, &QTimer::timeout, this, [this] { TryGrab(); });
  qApp->installEventFilter(this);
}

TShowWindow::~TShowWindow() {
  qApp->removeEventFilter(this);
  if (capture_) TShowWindow::ReleaseCapture();
}

void TShowWindow::ApplyStyle(const TFormStyle& style) {
  style_ = style;
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor::fromRgb(style.color));
  setPalette(p);
}

void TShowWindow::CreateHandle(const TCreateParams& params) {
  if (params.WndParent != 0 && !Sys().GetWindowRect(params.WndParent)) {
    throw EWindowError(Format(msg::kNoSuchWindow, static_cast<long long>(params.WndParent)));
  }
  params_ = params;
}

void TShowWindow::SetBounds(int left, int top, int width, int height) {
  // Bounds that change nothing keep the maximised state (the creation handler sets the height
  // to the client height): it selects the unmanaged full-screen window.
  if (QRect(left, top, width, height) == geometry()) return;
  maximized_ = false;
  setGeometry(left, top, width, height);
}

void TShowWindow::Maximize() {
  // Covers the whole screen with or without a window manager.
  maximized_ = true;
  setGeometry(FullScreenGeometry());
}

void TShowWindow::Minimize() { showMinimized(); }

void TShowWindow::CreateNativeWindow() {
  Qt::WindowFlags flags = Qt::Window;
  if (style_.border_none) flags |= Qt::FramelessWindowHint;
  // A full-screen saver is not managed: no frame, no task-bar entry, above the desktop. A
  // preview is a child window and asks the window manager for nothing.
  const bool unmanaged = params_.WndParent == 0 && maximized_;
  if (unmanaged) flags |= Qt::X11BypassWindowManagerHint;
  if (style_.stay_on_top && !unmanaged && params_.WndParent == 0) flags |= Qt::WindowStaysOnTopHint;
  const QRect geometry = this->geometry();
  setWindowFlags(flags);
  setGeometry(geometry);
  winId();
  if (params_.WndParent != 0) {
    QWindow* host = QWindow::fromWinId(static_cast<WId>(static_cast<uint32_t>(params_.WndParent)));
    host->setParent(nullptr);
    windowHandle()->setParent(host);
    setGeometry(geometry);
    host_watch_ = std::make_unique<HostWindowWatch>(params_.WndParent, [this] {
      if (OnHostGone) Guarded(OnHostGone);
    });
  } else if (tool_window_ && !(flags & Qt::X11BypassWindowManagerHint)) {
    // No task-bar button: the window manager reads this state when the window is mapped.
    DropTaskBarEntry(winId());
  }
}

void TShowWindow::ShowModal() {
  if (loop_.QuitPosted()) return;  // stopped before it was shown
  CreateNativeWindow();
  if (OnQtWayland() && maximized_ && params_.WndParent == 0) {
    showFullScreen();
  } else {
    show();
  }
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
  // The window must be on the screen before the activation grabs the input.
  QElapsedTimer waited;
  waited.start();
  while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 2000 &&
         !loop_.QuitPosted()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  TraceStartup("window shown");
  active_ = true;
  loop_.Run();
  if (capture_) ReleaseCapture();
}

bool TShowWindow::event(QEvent* e) {
  // On Wayland the compositor gives the keyboard to whichever of the show's full-screen windows it
  // likes (a mirror just shown, say): while a mirror has it, the show has lost nothing (the mirror
  // passes the keys on, and tells this window when the keyboard leaves the show altogether).
  if (e->type() == QEvent::WindowDeactivate && OnQtWayland() &&
      dynamic_cast<MirrorWindow*>(QApplication::activeWindow()) != nullptr)
    return QWidget::event(e);
  // A window that appears under the pointer learns where it is from an enter without any motion:
  // on Wayland that is the first the show knows of the pointer, and moves are measured from there.
  if (e->type() == QEvent::Enter && OnQtWayland() && !pointer_seen_) {
    pointer_seen_ = true;
    const QPoint at = static_cast<QEnterEvent*>(e)->globalPosition().toPoint();
    StartCursorPos = {at.x(), at.y()};
  }
  const EventTranslation t =
      TranslateEvent(*e, {loop_.Running(), active_, (windowState() & Qt::WindowMinimized) != 0});
  if (t.shift) shift_ = *t.shift;
  if (t.message) {
    if (t.message->Msg == WM_ACTIVATE) active_ = t.message->WParam != WA_INACTIVE;
    if (e->type() == QEvent::Close) e->ignore();
    loop_.Dispatch(t.message->Msg, t.message->WParam, t.message->LParam);
  }
  return t.consumed || QWidget::event(e);
}

// The page view and any other child: keys reach the form first (key preview); mouse input over
// them goes to the show window itself, as it does for the captured mouse.
bool TShowWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == this || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this) return false;
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      return event(e);
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      QMouseEvent mapped(m->type(), mapFromGlobal(m->globalPosition()), m->globalPosition(),
                         m->button(), m->buttons(), m->modifiers());
      event(&mapped);
      return true;
    }
    default:
      return false;
  }
}

void TShowWindow::ShowError(const std::exception& e) {
  if (loop_.Stopping()) {
    std::fprintf(stderr, "brelinde: %s\n", e.what());
    return;
  }
  // A capture the form asks for while the box is open (TryFinishShow's last step) waits for it.
  ++boxes_open_;
  UpdateGrab();
  if (cursor_hidden_) Sys().ShowCursor(true);
  const bool top_level = params_.WndParent == 0 && isVisible();
  // A screen locker runs the show inside its unmanaged window, which stays above every other
  // window: there the box is drawn inside the show's own window.
  if (!top_level && isVisible() && InsideUnmanagedWindow(params_.WndParent)) {
    TApplication::ShowExceptionInside(e, this);
  } else {
    TApplication::ShowExceptionOver(e, top_level ? this : nullptr);
  }
  if (cursor_hidden_) Sys().ShowCursor(false);
  --boxes_open_;
  UpdateGrab();
}

void TShowWindow::Stop(const std::function<void()>& finish) {
  loop_.Stop(finish, TApplication::CloseErrorBoxes);
}

void TShowWindow::SetCapture() {
  capture_ = true;
  UpdateGrab();
}

void TShowWindow::UpdateGrab() {
  if (OnQtWayland()) return;
  if (WantsGrab()) {
    grabMouse();
    grabKeyboard();
    TryGrab();
  } else {
    grab_retry_.stop();
    releaseKeyboard();
    releaseMouse();
    if (QWindow* w = windowHandle()) {
      w->setKeyboardGrabEnabled(false);
      w->setMouseGrabEnabled(false);
    }
  }
}

// The pointer and keyboard grabs of X11 fail while the window is not viewable or another client
// holds one; keep trying while the capture is wanted.
void TShowWindow::TryGrab() {
  QWindow* w = windowHandle();
  const bool ok =
      WantsGrab() && w && w->setMouseGrabEnabled(true) && w->setKeyboardGrabEnabled(true);
  if (WantsGrab() && !ok) {
    if (!grab_retry_.isActive()) grab_retry_.start();
  } else {
    grab_retry_.stop();
  }
}

void TShowWindow::ReleaseCapture() {
  capture_ = false;
  UpdateGrab();
}

}  // namespace brelinde

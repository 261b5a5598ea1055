/*
 * TShowWindow is a Qt widget that hosts a form and feeds it Windows-style messages: event and
 * eventFilter turn Qt keyboard, mouse, wheel, activation, close and minimise events into WM_
 * messages, which Dispatch passes to form_->Perform. ShowModal runs its own processEvents loop
 * until PostQuitMessage sets quit_posted_ or the form's DoClose accepts a Close request, and
 * WakeUp rouses the blocked wait once either flag is set. Timer ticks run only inside that loop.
 * Every change to capture_ or boxes_open_ is followed by UpdateGrab, which grabs or releases input
 * as WantsGrab decides. For a preview, the native window is put inside the host window named by
 * WndParent, and THostWindowWatch reports that host's destruction.
 */
#include "platform/qt/ShowWindow.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QWheelEvent>
#include <QWindow>
#include <cstdio>

#include "platform/Errors.h"
#include "platform/System.h"
#include "platform/qt/Application.h"
#include "platform/qt/Monitors.h"
#include "platform/qt/X11Windows.h"

namespace brelinde {

namespace {

// Packs two coordinates into 32 bits, low word first, each cut to 16 bits: MakeLParam(10, 20)
// gives 0x0014000A, and MakeLParam(-1, 0) gives 0x0000FFFF.
int32_t MakeLParam(int low, int high) {
  return static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                              static_cast<uint32_t>(low & 0xFFFF));
}

// The Windows virtual-key code of a Qt key, as far as one exists (0 otherwise).
uint32_t VirtualKey(const QKeyEvent* e) {
  const int k = e->key();
  // Qt codes for letters and digits are their ASCII codes, which equal the virtual-key codes
  // (Key_A is 0x41).
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
    return static_cast<uint32_t>(k);
  // F1 to F24 map in order from 0x70, so F5 gives 0x70 + 4 = 0x74.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_Pause:
      return 0x13;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return 0x1B;
    case Qt::Key_Space:
      return 0x20;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return 0x23;
    case Qt::Key_Home:
      return 0x24;
    case Qt::Key_Left:
      return 0x25;
    case Qt::Key_Up:
      return 0x26;
    case Qt::Key_Right:
      return 0x27;
    case Qt::Key_Down:
      return 0x28;
    case Qt::Key_Print:
      return 0x2C;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return 0x2E;
    case Qt::Key_Meta:
      return 0x5B;
    case Qt::Key_Menu:
      return 0x5D;
    default:
      return 0;
  }
}

// Only Shift, Alt and Ctrl carry over; other modifiers, Meta among them, are dropped.
TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

}  // namespace

// Watches the preview's host window and reports its destruction.
class THostWindowWatch {
 public:
  // Without a descriptor no notifier is made, so the host's destruction is never reported; with
  // one, Gone is called only when Drain returns true.
  THostWindowWatch(WindowHandle host, std::function<void()> gone)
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
  // reported_ keeps the callback to one run, even when both the single-shot timer and the notifier
  // fire.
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

// Mouse tracking makes moves arrive without a pressed button; the application-wide filter is what
// lets eventFilter see the input of child widgets.
TShowWindow::TShowWindow() : QWidget(nullptr) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (form_) Guarded([this] { form_->TimerTick(); });
  });
  // While a wanted grab keeps failing, TryGrab runs again every 50 ms.
  grab_retry_.setInterval(50);
  connect(&grab_retry_, &QTimer::timeout, this, [this] { TryGrab(); });
  qApp->installEventFilter(this);
}

// The filter is removed so that qApp calls no destroyed object, and a grab still held is let go.
TShowWindow::~TShowWindow() {
  qApp->removeEventFilter(this);
  if (capture_) ReleaseCapture();
}

// style_ is kept for CreateNativeWindow; the background is filled with style.color through the
// palette.
void TShowWindow::ApplyStyle(const TFormStyle& style) {
  style_ = style;
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor::fromRgb(style.color));
  setPalette(p);
}

// Only checks and stores the parameters: a nonzero parent must have a window rectangle, or
// EWindowError is thrown. The native window is made later, in ShowModal.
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
  // Any real change ends the maximised state, so CreateNativeWindow then makes a managed window.
  maximized_ = false;
  setGeometry(left, top, width, height);
}

void TShowWindow::Maximize() {
  // Covers the whole screen with or without a window manager.
  maximized_ = true;
  setGeometry(FullScreenGeometry());
}

void TShowWindow::Minimize() { showMinimized(); }

// The geometry is saved before setWindowFlags and set again after it, so changing the flags keeps
// the bounds; winId() then forces the native window that windowHandle() needs.
void TShowWindow::CreateNativeWindow() {
  Qt::WindowFlags flags = Qt::Window;
  if (style_.border_none) flags |= Qt::FramelessWindowHint;
  // A full-screen saver is not managed: no frame, no task-bar entry, above the desktop. A
  // preview is a child window and asks the window manager for nothing.
  const bool unmanaged = params_.WndParent == 0 && maximized_;
  if (unmanaged) flags |= Qt::X11BypassWindowManagerHint;
  // Stay-on-top is asked only for a managed top-level window.
  if (style_.stay_on_top && !unmanaged && params_.WndParent == 0) flags |= Qt::WindowStaysOnTopHint;
  const QRect geometry = this->geometry();
  setWindowFlags(flags);
  setGeometry(geometry);
  winId();
  if (params_.WndParent != 0) {
    QWindow* host = QWindow::fromWinId(static_cast<WId>(static_cast<uint32_t>(params_.WndParent)));
    host->setParent(nullptr);
    windowHandle()->setParent(host);
    // Set again after the reparenting, so that the bounds apply inside the host.
    setGeometry(geometry);
    // OnHostGone is read when the host goes, not now, so a handler set after this call still runs.
    host_watch_ = std::make_unique<THostWindowWatch>(params_.WndParent, [this] {
      if (OnHostGone) Guarded(OnHostGone);
    });
  } else if (tool_window_ && !(flags & Qt::X11BypassWindowManagerHint)) {
    // No task-bar button: the window manager reads this state when the window is mapped.
    DropTaskBarEntry(winId());
  }
}

void TShowWindow::ShowModal() {
  if (quit_posted_) return;  // stopped before it was shown
  CreateNativeWindow();
  show();
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
  // The window must be on the screen before the activation grabs the input.
  QElapsedTimer waited;
  waited.start();
  // Waits at most 2000 ms for the window to be exposed, taking events 50 ms at a time; a posted
  // quit ends the wait early.
  while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 2000 &&
         !quit_posted_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // running_ is set before UpdateTimer so that the timer can start; active_ is set before the
  // first WM_ACTIVATE so that the WindowActivate handler does not send it again.
  running_ = true;
  UpdateTimer();
  active_ = true;
  Dispatch(WM_ACTIVATE, WA_ACTIVE, 0);
  for (;;) {
    // The quit is checked before the close request, so a posted quit ends the loop without asking
    // the form.
    if (quit_posted_) break;
    if (close_requested_) {
      close_requested_ = false;
      bool closed = true;
      Guarded([&] { closed = form_->DoClose(); });
      if (closed) break;
    }
    // Blocks until an event comes; WakeUp is what ends the wait after Close or PostQuitMessage
    // sets its flag.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  running_ = false;
  UpdateTimer();
  if (capture_) ReleaseCapture();
}

void TShowWindow::Dispatch(uint32_t msg, uint32_t wparam, int32_t lparam) {
  // With no form, messages are dropped.
  if (!form_) return;
  TMessage message{msg, wparam, lparam, 0};
  Guarded([&] { form_->Perform(message); });
}

bool TShowWindow::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      shift_ = ShiftOf(k->modifiers());
      const bool alt = k->modifiers() & Qt::AltModifier;
      const bool down = e->type() == QEvent::KeyPress;
      const uint32_t msg =
          down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
      // Repeat count 1, the scan code in bits 16 to 23, Alt in bit 29, auto-repeat in bit 30, and
      // bits 30 and 31 on release: releasing scan code 0x1E without Alt gives 0xC01E0001.
      uint32_t lparam = 1 | ((k->nativeScanCode() & 0xFF) << 16);
      if (alt) lparam |= 1u << 29;
      if (k->isAutoRepeat()) lparam |= 1u << 30;
      if (!down) lparam |= 3u << 30;
      Dispatch(msg, VirtualKey(k), static_cast<int32_t>(lparam));
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      Dispatch(WM_MOUSEMOVE, 0, MakeLParam(p.x(), p.y()));
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      // 0 for a press, 1 for a release, 2 for a double click, added to the button's DOWN message:
      // a left release gives WM_LBUTTONDOWN + 1, which is WM_LBUTTONUP.
      const int kind = e->type() == QEvent::MouseButtonPress     ? 0
                       : e->type() == QEvent::MouseButtonRelease ? 1
                                                                 : 2;
      uint32_t msg = 0;
      switch (m->button()) {
        case Qt::LeftButton:
          msg = WM_LBUTTONDOWN;
          break;
        case Qt::RightButton:
          msg = WM_RBUTTONDOWN;
          break;
        case Qt::MiddleButton:
          msg = WM_MBUTTONDOWN;
          break;
        default:
          msg = WM_XBUTTONDOWN;
          break;
      }
      if (msg == WM_XBUTTONDOWN)
        msg += static_cast<uint32_t>(std::min(kind, 1));  // no double click message
      else
        msg += static_cast<uint32_t>(kind);
      Dispatch(msg, 0, MakeLParam(p.x(), p.y()));
      return true;
    }
    case QEvent::Wheel: {
      auto* w = static_cast<QWheelEvent*>(e);
      // The wheel message takes screen coordinates, and the delta goes in the high word of wparam:
      // -120 becomes 0xFF880000.
      const QPoint p = w->globalPosition().toPoint();
      Dispatch(WM_MOUSEWHEEL, static_cast<uint32_t>(w->angleDelta().y() & 0xFFFF) << 16,
               MakeLParam(p.x(), p.y()));
      return true;
    }
    case QEvent::WindowActivate:
      // Sent only while the loop runs and only on a change, so repeated activations give one
      // WM_ACTIVATE.
      if (running_ && !active_) {
        active_ = true;
        Dispatch(WM_ACTIVATE, WA_ACTIVE, 0);
      }
      return QWidget::event(e);
    case QEvent::WindowDeactivate:
      if (running_ && active_) {
        active_ = false;
        Dispatch(WM_ACTIVATE, WA_INACTIVE, 0);
      }
      return QWidget::event(e);
    case QEvent::Close:
      // The form decides: a close request is WM_CLOSE through the hook.
      e->ignore();
      Dispatch(WM_CLOSE, 0, 0);
      return true;
    case QEvent::WindowStateChange:
      // Only a minimised state sends SC_MINIMIZE; a restore sends nothing.
      if (windowState() & Qt::WindowMinimized) {
        Dispatch(WM_SYSCOMMAND, SC_MINIMIZE, 0);
      }
      return QWidget::event(e);
    default:
      return QWidget::event(e);
  }
}

// The page view and any other child: keys reach the form first (key preview); mouse input over
// them goes to the show window itself, as it does for the captured mouse.
bool TShowWindow::eventFilter(QObject* watched, QEvent* e) {
  // The window's own events, non-widgets and widgets in other top-level windows pass on untouched.
  if (watched == this || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this) return false;
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      // Keys and wheel turns are consumed here, so the child never sees them; wheel positions are
      // global and need no mapping.
      return event(e);
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(e);
      // The position is mapped into this window's coordinates, so the form sees it as if it were
      // over the show window.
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
  // While stopping, errors go to stderr and no box opens.
  if (stopping_) {
    std::fprintf(stderr, "brelinde: %s\n", e.what());
    return;
  }
  // A capture the form asks for while the box is open (TryFinishShow's last step) waits for it.
  ++boxes_open_;
  // The raised count lets go of the grab while the box is open, and the lowered count after it
  // takes the grab back; a hidden cursor is shown for the same span.
  UpdateGrab();
  if (cursor_hidden_) Sys().ShowCursor(true);
  // Only a visible top-level window owns the box; a preview's box has no parent.
  const bool top_level = params_.WndParent == 0 && isVisible();
  TApplication::ShowExceptionOver(e, top_level ? this : nullptr);
  if (cursor_hidden_) Sys().ShowCursor(false);
  --boxes_open_;
  UpdateGrab();
}

void TShowWindow::Stop(const std::function<void()>& finish) {
  // Set before finish runs, so that errors raised while finishing are printed, not boxed.
  stopping_ = true;
  Guarded(finish);
  TApplication::CloseErrorBoxes();
  PostQuitMessage(0);
}

void TShowWindow::SetCapture() {
  capture_ = true;
  UpdateGrab();
}

void TShowWindow::UpdateGrab() {
  if (WantsGrab()) {
    // Qt's widget grabs first, then the native window grabs through TryGrab.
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
  // The keyboard grab is tried only once the mouse grab has succeeded; the retry timer runs until
  // both hold or the grab is no longer wanted.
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

void TShowWindow::Close() {
  // Only sets a flag: ShowModal's loop asks the form's DoClose on its next turn.
  close_requested_ = true;
  WakeUp();
}

void TShowWindow::PostQuitMessage(int) {
  quit_posted_ = true;
  WakeUp();
}

void TShowWindow::WakeUp() {
  // With no event dispatcher, nothing is woken.
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

// Handles the events waiting now, without blocking for more.
void TShowWindow::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TShowWindow::SetTimer(int interval_ms, bool enabled) {
  timer_interval_ = interval_ms;
  timer_enabled_ = enabled;
  UpdateTimer();
}

void TShowWindow::UpdateTimer() {
  // Ticks start with the modal run, after the first activation.
  if (running_ && timer_enabled_ && timer_interval_ > 0) {
    // It restarts only when stopped or when the interval changed, so repeated calls do not reset
    // the tick phase.
    if (!timer_.isActive() || timer_.interval() != timer_interval_) timer_.start(timer_interval_);
  } else {
    timer_.stop();
  }
}

}  // namespace brelinde

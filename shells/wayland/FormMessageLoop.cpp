/*
 * Runs a form modally in Qt's event loop. Run keeps calling processEvents until the quit flag is
 * set or a close request's DoClose returns true. RequestClose and PostQuit only set a flag and
 * wake the dispatcher, so that a processEvents blocked in waiting returns and the loop sees the
 * flag. The form's timer ticks only while Run is active.
 */
#include "shells/wayland/FormMessageLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace brelinde {
namespace {

// A request made from a handler outside the loop's own turn must not wait for the next event.
void WakeUp() {
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

}  // namespace

FormMessageLoop::FormMessageLoop() {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // Ticks go through Guarded, like messages do.
    if (form_) Guarded([this] { form_->TimerTick(); });
  });
}

void FormMessageLoop::Dispatch(uint32_t msg, uint32_t wparam, int32_t lparam) {
  if (!form_) return;
  TMessage message{msg, wparam, lparam, 0};
  Guarded([&] { form_->Perform(message); });
}

void FormMessageLoop::Run() {
  running_ = true;
  UpdateTimer();
  Dispatch(WM_ACTIVATE, WA_ACTIVE, 0);
  for (;;) {
    if (quit_posted_) break;
    if (close_requested_) {
      close_requested_ = false;
      bool closed = true;
      Guarded([&] { closed = form_->DoClose(); });
      if (closed) break;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  running_ = false;
  // With running_ false, this stops the timer, so no tick arrives after the run.
  UpdateTimer();
}

void FormMessageLoop::RequestClose() {
  close_requested_ = true;
  WakeUp();
}

void FormMessageLoop::PostQuit() {
  quit_posted_ = true;
  WakeUp();
}

void FormMessageLoop::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void FormMessageLoop::SetTimer(int interval_ms, bool enabled) {
  timer_interval_ = interval_ms;
  timer_enabled_ = enabled;
  UpdateTimer();
}

void FormMessageLoop::UpdateTimer() {
  // Ticks start with the modal run, after the first activation.
  if (running_ && timer_enabled_ && timer_interval_ > 0) {
    // The timer restarts only when inactive or with a new interval, so repeating SetTimer with the
    // same values does not reset the countdown.
    if (!timer_.isActive() || timer_.interval() != timer_interval_) timer_.start(timer_interval_);
  } else {
    timer_.stop();
  }
}

void FormMessageLoop::Stop(const std::function<void()>& finish,
                           const std::function<void()>& close_boxes) {
  // This is set before finish runs, so errors raised in finish are reported by the window's
  // ShowError to stderr rather than in a box.
  stopping_ = true;
  Guarded(finish);
  if (close_boxes) close_boxes();
  PostQuit();
}

}  // namespace brelinde

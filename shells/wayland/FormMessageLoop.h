// The Qt side of a show window's modal run, for the Wayland show and the Qt shell's alike: the
// form's timer in Qt's event loop, the close request and the quit message that wake the loop up,
// and the loop itself.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/Forms.h"

namespace brelinde {

class FormMessageLoop {
 public:
  FormMessageLoop();

  void SetForm(TForm* form) { form_ = form; }

  // Hands one message to the form; what it raises is reported and the run goes on.
  void Dispatch(uint32_t msg, uint32_t wparam, int32_t lparam);

  // The modal run: the timer starts, the form is activated, then messages are handled until the
  // quit message is taken or a close request has closed the form.
  void Run();
  // Whether the run has activated the form and not ended yet: ticks may run.
  bool Running() const { return running_; }
  bool QuitPosted() const { return quit_posted_; }
  // Whether the show is being stopped from outside: errors go to stderr only.
  bool Stopping() const { return stopping_; }

  // TFormWindow's Close, PostQuitMessage, ProcessMessages and SetTimer.
  void RequestClose();
  void PostQuit();
  static void ProcessMessages();
  void SetTimer(int interval_ms, bool enabled);

  // Ends the show at a request from outside: finish runs, its report goes to stderr, the error
  // boxes close (close_boxes) and the run ends.
  void Stop(const std::function<void()>& finish, const std::function<void()>& close_boxes);

 private:
  void UpdateTimer();

  TForm* form_ = nullptr;
  bool running_ = false;
  bool quit_posted_ = false;
  bool close_requested_ = false;
  bool stopping_ = false;
  int timer_interval_ = 0;
  bool timer_enabled_ = false;
  QTimer timer_;
};

}  // namespace brelinde

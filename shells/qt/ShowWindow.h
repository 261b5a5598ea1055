// The Qt host of the show window: turns Qt's events into message records for the form, runs the
// form's timer, puts the window inside a foreign X11 window for a preview, grabs pointer and
// keyboard for the full-screen show, and runs the window modally.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/Forms.h"
#include "shells/wayland/FormMessageLoop.h"

class QSocketNotifier;

namespace brelinde {

class HostWindowWatch;

class TShowWindow : public QWidget, public TFormWindow {
 public:
  TShowWindow();
  ~TShowWindow() override;

  // The form whose window this is; its controls are children of this widget.
  void SetForm(TForm* form) { loop_.SetForm(form); }

  // Shows the window, activates it once (the form's activation handler runs), then handles
  // messages until the quit message is taken or a close request has closed the window.
  void ShowModal();

  // Reports an error raised while a message was handled, in the application's error box, in
  // front of the show. No grab is held and the cursor shows while the box is open, so that it
  // can be answered with keyboard or mouse; once the show is being stopped, stderr only.
  void ShowError(const std::exception& e);

  // Ends the show at a request from outside (a stop signal, the host window gone): finish runs,
  // its report goes to stderr, every error box closes and the modal run ends.
  void Stop(const std::function<void()>& finish);

  // The full-screen show hides the cursor; an error box shows it while it is open.
  void SetCursorHidden(bool hidden) { cursor_hidden_ = hidden; }

  // Called when the preview's host window has been destroyed.
  std::function<void()> OnHostGone;

  // TFormWindow.
  void ApplyStyle(const TFormStyle& style) override;
  void CreateHandle(const TCreateParams& params) override;
  int Left() const override { return x(); }
  int Top() const override { return y(); }
  int Width() const override { return width(); }
  int Height() const override { return height(); }
  int ClientWidth() const override { return width(); }
  int ClientHeight() const override { return height(); }
  void SetBounds(int left, int top, int width, int height) override;
  void Maximize() override;
  void Minimize() override;
  bool Visible() const override { return isVisible(); }
  void Hide() override { hide(); }
  void SetDoubleBuffered(bool) override {}  // Qt always paints through a back buffer
  void SetApplicationToolWindow() override { tool_window_ = true; }
  void SetCapture() override;
  void ReleaseCapture() override;
  void Close() override { loop_.RequestClose(); }
  void PostQuitMessage(int) override { loop_.PostQuit(); }
  void ProcessMessages() override { FormMessageLoop::ProcessMessages(); }
  void SetTimer(int interval_ms, bool enabled) override { loop_.SetTimer(interval_ms, enabled); }
  TShiftState ShiftState() const override { return shift_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateNativeWindow();
  void TryGrab();
  bool WantsGrab() const { return capture_ && boxes_open_ == 0; }
  void UpdateGrab();

  FormMessageLoop loop_;
  TFormStyle style_;
  TCreateParams params_;
  bool maximized_ = false;
  bool tool_window_ = false;
  bool active_ = false;
  bool pointer_seen_ = false;  // on Wayland: an enter told where the pointer is
  bool capture_ = false;       // the form wants the mouse captured (grabbed while no box is open)
  int boxes_open_ = 0;
  bool cursor_hidden_ = false;
  TShiftState shift_ = 0;
  QTimer grab_retry_;
  std::unique_ptr<HostWindowWatch> host_watch_;
};

// Runs the show: the screensaver flag and the hidden cursor for the full-screen show, the
// application object, the show window with its page view, the modal run. Returns when the show
// has ended. Every signal that would end the process (SIGTERM, SIGINT, SIGHUP, SIGUSR1, ...) ends
// it in order instead, as a close does; a lost display ends it after its values and files are
// put back.
void StartShow();

}  // namespace brelinde

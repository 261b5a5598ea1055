// The Win32 host of the show window: a real HWND whose window procedure hands every message to the
// form's hook as it comes, the form's timer as SetTimer, the mouse capture, the full-screen popup
// on the primary monitor or the child inside a preview's host window, and the modal run.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <vector>

#include "platform/Forms.h"

namespace brelinde {

class TWin32ShowWindow : public TFormWindow {
 public:
  TWin32ShowWindow();
  ~TWin32ShowWindow() override;
  TWin32ShowWindow(const TWin32ShowWindow&) = delete;
  TWin32ShowWindow& operator=(const TWin32ShowWindow&) = delete;

  // The form whose window this is; messages reach it from then on.
  void SetForm(TForm* form) { form_ = form; }
  HWND Handle() const { return hwnd_; }

  // Shows the window and handles messages until the quit message is taken or a close request
  // has closed the window. A window that gets no activation of its own (a preview's child
  // window) is activated once, as the form expects.
  void ShowModal();

  // The standard handling after the form's own: DefWindowProc with the message as the system
  // sent it. Closing and minimising are left to the form.
  void DefaultHandling(TMessage& message);

  // Reports an error raised while a message was handled, in an error box; the capture is let go
  // while the box is open.
  void ShowError(const std::exception& e);

  // The window has been created (children may be placed in it) / its client area changed size.
  std::function<void(HWND)> OnCreated;
  std::function<void()> OnResized;
  // A stop that must end the show: the session ends, the preview's host is destroyed, a console
  // control event arrives.
  std::function<void()> OnStop;
  // The monitors changed (WM_DISPLAYCHANGE).
  std::function<void()> OnDisplayChanged;

  // Posted by other threads (console control events): runs OnStop on the window's thread.
  static constexpr UINT kStopMessage = WM_APP + 1;

  // One message of the window, from its window procedure.
  LRESULT Receive(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  // TFormWindow.
  void ApplyStyle(const TFormStyle& style) override { style_ = style; }
  void CreateHandle(const TCreateParams& params) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void SetBounds(int left, int top, int width, int height) override;
  void Maximize() override;
  void Minimize() override;
  bool Visible() const override;
  void Hide() override;
  void SetDoubleBuffered(bool) override {}  // the page view paints every pixel from its frames
  void SetApplicationToolWindow() override { tool_window_ = true; }
  void SetCapture() override;
  void ReleaseCapture() override;
  void Close() override;
  void PostQuitMessage(int exit_code) override;
  void ProcessMessages() override;
  void SetTimer(int interval_ms, bool enabled) override;
  TShiftState ShiftState() const override;

 private:
  void UpdateTimer();
  void Stop();

  // A message under way, as the system sent it: the standard handling needs its full-width
  // parameters (pointers on 64-bit Windows), which the record does not carry.
  struct RawMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result;
    bool defaulted;  // the standard handling ran and gave result
  };

  TForm* form_ = nullptr;
  HWND hwnd_ = nullptr;
  HBRUSH background_ = nullptr;
  TFormStyle style_;
  TCreateParams params_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool tool_window_ = false;
  bool running_ = false;  // the modal run has begun: ticks may run
  bool activated_ = false;
  bool quit_posted_ = false;
  bool close_requested_ = false;
  bool capture_ = false;
  bool in_tick_ = false;
  int timer_interval_ = 0;
  bool timer_enabled_ = false;
  bool timer_set_ = false;
  std::vector<RawMessage> under_way_;
};

// Runs the show: the screensaver flag and the hidden cursor for the full-screen show, the show
// window with its page view, the modal run. Returns when the show has ended. WM_CLOSE, the end of
// the session, a preview's host going away and console control events end it in order.
void StartShow();

}  // namespace brelinde

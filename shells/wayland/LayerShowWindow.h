// The show window on Wayland: the form window (TFormWindow) of the full-screen show, whose
// surfaces ShowOutputs keeps, one per output. It turns the seat's input into the form's messages
// (a key, a button, a pointer move; an enter without motion only tells where the pointer is),
// runs the form's timer in Qt's event loop, and runs the window modally.
#pragma once

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "platform/Forms.h"
#include "shells/wayland/Connection.h"
#include "shells/wayland/FormMessageLoop.h"

namespace brelinde::wayland {

class ShowOutputs;

class TLayerShowWindow : public TFormWindow, public InputSink {
 public:
  TLayerShowWindow();
  ~TLayerShowWindow() override;

  void SetForm(TForm* form) { loop_.SetForm(form); }
  void SetOutputs(ShowOutputs* outputs) { outputs_ = outputs; }
  // The toolkit's error box (returns when answered) and the close of every box that is open.
  void SetErrorBoxes(std::function<void(const std::exception&)> show, std::function<void()> close) {
    show_error_box_ = std::move(show);
    close_error_boxes_ = std::move(close);
  }
  // The show's output has this size now.
  void SetScreenSize(int width, int height);

  // Activates the window once (the form's activation handler runs), then handles messages until
  // the quit message is taken or a close request has closed the window.
  void ShowModal();
  // Reports an error raised while a message was handled, in the application's error box over the
  // show: meanwhile the surfaces lie below the windows and let go of the keyboard. Once the show
  // is being stopped, stderr only.
  void ShowError(const std::exception& e);
  // Ends the show at a request from outside (a stop signal): finish runs, its report goes to
  // stderr, every error box closes and the modal run ends.
  void Stop(const std::function<void()>& finish);

  // Where the pointer is on the desktop; nullopt until it has come over one of our surfaces.
  std::optional<TPoint> PointerPosition() const { return pointer_; }

  // TFormWindow.
  void ApplyStyle(const TFormStyle&) override {}  // the surfaces are black outside the view
  void CreateHandle(const TCreateParams&) override {}
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void SetBounds(int left, int top, int width, int height) override;
  void Maximize() override;
  void Minimize() override {}  // an overlay has no minimised state
  bool Visible() const override { return true; }
  void Hide() override {}
  void SetDoubleBuffered(bool) override {}     // every frame goes through a buffer of its own
  void SetApplicationToolWindow() override {}  // a layer surface has no task-bar button
  // The exclusive keyboard of the overlay is the capture; the pointer comes to it anyway.
  void SetCapture() override {}
  void ReleaseCapture() override {}
  void Close() override { loop_.RequestClose(); }
  void PostQuitMessage(int) override { loop_.PostQuit(); }
  void ProcessMessages() override { FormMessageLoop::ProcessMessages(); }
  void SetTimer(int interval_ms, bool enabled) override { loop_.SetTimer(interval_ms, enabled); }
  TShiftState ShiftState() const override { return 0; }

  // InputSink.
  void PointerAt(wl_surface* surface, double x, double y, bool entered) override;
  void PointerButton(uint32_t button, bool pressed) override;
  void PointerWheel(int steps) override;
  void Key(bool pressed) override;
  void KeyboardFocus(wl_surface* surface, bool entered) override;

 private:
  void UpdateActivation();
  int32_t PointerLParam() const;

  FormMessageLoop loop_;
  std::function<void(const std::exception&)> show_error_box_;
  std::function<void()> close_error_boxes_;
  ShowOutputs* outputs_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int screen_width_ = 0, screen_height_ = 0;
  bool maximized_ = false;
  bool active_ = false;
  bool has_keyboard_ = false;
  uint32_t keyboard_surface_ = 0;  // the show surface (ShowSurfaceNumber) has_keyboard_ is of
  std::optional<TPoint> pointer_;
  QObject context_;  // deferred checks go with the window
};

}  // namespace brelinde::wayland

// StartShow on Windows: the show as one mode of Brelinde.scr.
#include <windows.h>

#include <exception>
#include <memory>

#include "platform/StartupTrace.h"
#include "platform/System.h"
#include "protocol/ScreenSaver.h"
#include "shells/win32/Mirrors.h"
#include "shells/win32/PageView.h"
#include "shells/win32/PhotoDecoder.h"
#include "shells/win32/ShowWindow.h"
#include "show/ShowRun.h"
#include "show/Vazuror.h"

namespace brelinde {
namespace {

// The show form with the system's standard handling after its own.
class TShowForm final : public TVazuror {
 public:
  TShowForm(TWin32ShowWindow& window, TWebBrowserView& view)
      : TVazuror(window, view), window_(window) {}

 protected:
  void WndProc(TMessage& message) override {
    TVazuror::WndProc(message);
    window_.DefaultHandling(message);
  }

 private:
  TWin32ShowWindow& window_;
};

HWND g_stop_target = nullptr;
HANDLE g_show_over = nullptr;

// Console control events come on a thread of their own: the show ends on the window's thread.
// For a closing console, a log-off or a shut-down the process ends when this returns, so it
// waits for the show to have ended in order.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (!g_stop_target) return FALSE;
  PostMessageW(g_stop_target, TWin32ShowWindow::kStopMessage, 0, 0);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(g_show_over, 5000);
  }
  return TRUE;
}

class ConsoleStops {
 public:
  explicit ConsoleStops(HWND target) {
    g_show_over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_stop_target = target;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  }
  ~ConsoleStops() {
    g_stop_target = nullptr;
    SetEvent(g_show_over);
  }
  ConsoleStops(const ConsoleStops&) = delete;
  ConsoleStops& operator=(const ConsoleStops&) = delete;
};

// The Win32 windows of one show.
class Win32ShowHost final : public ShowHost {
 public:
  ~Win32ShowHost() override {
    // The form goes before its window: no message may reach it after.
    if (window_) window_->SetForm(nullptr);
  }

  void CreateShowWindow() override {
    // Before the show reads its folder: the formats other than JPEG go through WIC.
    InstallPhotoDecoder();
    window_ = std::make_unique<TWin32ShowWindow>();
    view_ = std::make_unique<Win32PageView>();
    window_->OnCreated = [v = view_.get()](HWND parent) { v->Attach(parent); };
    window_->OnResized = [v = view_.get()] { v->ParentResized(); };
  }

  TVazuror& CreateShow() override {
    show_ = std::make_unique<TShowForm>(*window_, *view_);
    TraceStartup("settings read");
    window_->SetForm(show_.get());
    return *show_;
  }

  void CreateMirrors() override {
    mirrors_ = std::make_unique<Win32ShowMirrors>(*window_, *view_);
    TraceStartup("mirrors");
  }

  void ShowError(const std::exception& e) override { window_->ShowError(e); }

  void RunModal() override {
    window_->OnStop = [] { FinishShow(); };
    ConsoleStops console(window_->Handle());
    window_->ShowModal();
  }

 private:
  std::unique_ptr<TWin32ShowWindow> window_;
  std::unique_ptr<Win32PageView> view_;
  std::unique_ptr<TShowForm> show_;
  std::unique_ptr<Win32ShowMirrors> mirrors_;
};

}  // namespace

void StartShow() {
  Win32ShowHost host;
  RunShow(host);
}

}  // namespace brelinde

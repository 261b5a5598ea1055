// StartShow on Windows: the show as one mode of Brelinde.scr.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/StartupTrace.h"
#include "platform/System.h"
#include "protocol/ScreenSaver.h"
#include "shells/win32/Mirrors.h"
#include "shells/win32/PageView.h"
#include "shells/win32/ShowWindow.h"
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

}  // namespace

void StartShow() {
  const bool saver = RunMode == rmSaver;
  if (saver) {
    SetSaverRunning(true);
    Sys().ShowCursor(false);
  }
  // While the show runs, its window reports errors (it lets go of the capture for the box).
  struct HandlerScope {
    TExceptionHandler previous = ApplicationExceptionHandler();
    ~HandlerScope() { SetApplicationExceptionHandler(previous); }
  } handler_scope;
  auto window = std::make_unique<TWin32ShowWindow>();
  auto view = std::make_unique<TWin32PageView>();
  std::unique_ptr<TShowForm> show;
  std::unique_ptr<TWin32ShowMirrors> mirrors;
  try {
    SetApplicationExceptionHandler(
        [w = window.get()](const std::exception& e) { w->ShowError(e); });
    window->OnCreated = [v = view.get()](HWND parent) { v->Attach(parent); };
    window->OnResized = [v = view.get()] { v->ParentResized(); };
    show = std::make_unique<TShowForm>(*window, *view);
    TraceStartup("settings read");
    window->SetForm(show.get());
    // Every other monitor shows the same pages. The show has changed the system's values by now:
    // a mirror that cannot be made leaves it on the primary monitor alone.
    if (saver) {
      try {
        mirrors = std::make_unique<TWin32ShowMirrors>(*window, *view);
        TraceStartup("mirrors");
      } catch (const std::exception& e) {
        std::fprintf(stderr, "brelinde: %s\n", e.what());
      }
    }
  } catch (...) {
    // The window could not be created: nothing may stay as if a show ran.
    if (saver) {
      Sys().ShowCursor(true);
      SetSaverRunning(false);
    }
    throw;
  }
  // The form goes before its window: no message may reach it after.
  struct Detach {
    TWin32ShowWindow* window;
    ~Detach() { window->SetForm(nullptr); }
  } detach{window.get()};
  window->OnStop = [] { FinishShow(); };
  ConsoleStops console(window->Handle());
  try {
    window->ShowModal();
  } catch (...) {
    FinishShow();
    throw;
  }
}

}  // namespace brelinde

#include "shells/wayland/StartLayerShow.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "platform/Errors.h"
#include "platform/posix/PosixSystem.h"
#include "protocol/ScreenSaver.h"
#include "shells/wayland/Connection.h"
#include "shells/wayland/LayerShowWindow.h"
#include "shells/wayland/LayerSurface.h"
#include "shells/wayland/ShowLock.h"
#include "shells/wayland/ShowOutputs.h"
#include "shells/wayland/SurfaceView.h"
#include "show/Vazuror.h"

namespace brelinde::wayland {
namespace {

// ---- Stop signals. (A copy of the Qt show's; both join the show's start in show/.) ----------

int g_signal_pipe[2] = {-1, -1};

void OnStopSignal(int signo) {
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

constexpr int kStopSignals[] = {
    SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,   SIGALRM,
    SIGPIPE, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGSTKFLT, SIGPWR,
};

// The stop signals end the show in order on the user-interface thread: the handler writes a
// byte that the event loop reads.
class StopSignals {
 public:
  StopSignals() {
    if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : kStopSignals) ::sigaction(signo, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
  }
  void Watch(LayerShowWindow* window) {
    if (g_signal_pipe[0] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [window] {
      char bytes[16];
      while (::read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
      }
      window->Stop(FinishShow);
    });
  }

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

// ---- The system's services, with the pointer as the compositor tells it ----------------------

class LayerShowSystem : public PosixSystem {
 public:
  explicit LayerShowSystem(const LayerShowWindow& window) : window_(window) { SetSystem(this); }
  ~LayerShowSystem() override { SetSystem(nullptr); }
  LayerShowSystem(const LayerShowSystem&) = delete;
  LayerShowSystem& operator=(const LayerShowSystem&) = delete;

  // A Wayland client learns where the pointer is only while it is over one of its surfaces.
  TPoint GetCursorPos() override { return window_.PointerPosition().value_or(TPoint{}); }

 private:
  const LayerShowWindow& window_;
};

// ---- The frame log (BRELINDE_FRAME_LOG), in the lines the Qt show writes ---------------------

class FrameLog {
 public:
  explicit FrameLog(const char* path) : file_(std::fopen(path, "a")) {}
  ~FrameLog() {
    if (file_) std::fclose(file_);
  }
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;
  void Line(const std::string& what) {
    if (!file_) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(file_, "%lld%09ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec,
                 what.c_str());
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

// The compositor is gone with the show still on: its values and files are put back, and the
// process ends (nothing can be shown any more).
void EndWithoutCompositor() {
  std::fprintf(stderr, "brelinde: %s\n", msg::kWaylandLost.data());
  FinishShowWithoutWindow();
  std::fflush(nullptr);
  ::_exit(1);
}

void RunLayerShow(Connection& connection, const ToolkitShell& toolkit) {
  StopSignals stop_signals;
  // Qt's boxes go to the same desktop.
  ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
  struct HandlerScope {
    TExceptionHandler previous = ApplicationExceptionHandler();
    ~HandlerScope() { SetApplicationExceptionHandler(previous); }
  } handler_scope;
  const std::shared_ptr<void> app = toolkit.make_application();
  LayerShowWindow window;
  window.SetErrorBoxes(toolkit.show_error, toolkit.close_error_boxes);
  LayerShowSystem system(window);
  SetSaverRunning(true);
  Sys().ShowCursor(false);
  std::unique_ptr<SurfaceView> view;
  std::unique_ptr<ShowOutputs> outputs;
  std::unique_ptr<FrameLog> frame_log;
  std::unique_ptr<TVazuror> show;
  try {
    stop_signals.Watch(&window);
    SetApplicationExceptionHandler([&window](const std::exception& e) { window.ShowError(e); });
    view = std::make_unique<SurfaceView>();
    outputs = std::make_unique<ShowOutputs>(connection, window, *view);
    window.SetOutputs(outputs.get());
    if (const char* path = std::getenv("BRELINDE_FRAME_LOG"); path && *path) {
      frame_log = std::make_unique<FrameLog>(path);
      outputs->OnSurface = [log = frame_log.get()](LayerSurface& surface, int mirror) {
        const std::string line = mirror > 0 ? "mirror " + std::to_string(mirror) : "paint";
        surface.OnCommit = [log, line] { log->Line(line); };
      };
      auto shown = view->OnPageShown;
      view->OnPageShown = [log = frame_log.get(), shown] {
        log->Line("shown");
        if (shown) shown();
      };
      view->OnTransitionFinished = [log = frame_log.get()] { log->Line("finished"); };
    }
    connection.SetInputSink(&window);
    connection.HideCursor();
    connection.Watch([o = outputs.get()] { o->Arrange(); }, EndWithoutCompositor);
    // Qt ends the process when its own connection breaks: through exit() in some versions (the
    // values are put back here), through _exit() in others (the journal puts them back at the
    // next start).
    static const bool end_registered = std::atexit([] {
                                         if (Vazuror) EndWithoutCompositor();
                                       }) == 0;
    (void)end_registered;
    outputs->Start();
    show = std::make_unique<TVazuror>(window, *view);
    window.SetForm(show.get());
  } catch (...) {
    // The show could not be made: nothing may stay as if a show ran.
    Sys().ShowCursor(true);
    SetSaverRunning(false);
    throw;
  }
  try {
    window.ShowModal();
  } catch (...) {
    Guarded(FinishShow);
    throw;
  }
  // However the run ended, the show does not outlive it.
  if (!show->Ended()) Guarded(FinishShow);
  connection.SetInputSink(nullptr);
  show.reset();
}

}  // namespace

bool WaylandWanted() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return false;
  const char* platform = std::getenv("BRELINDE_PLATFORM");
  const char* x11 = std::getenv("DISPLAY");
  return !(platform && std::string_view(platform) == "x11" && x11 && *x11);
}

bool StartWaylandShow(const ToolkitShell& toolkit) {
  std::unique_ptr<Connection> connection = Connection::Open();
  if (!connection) {
    std::fprintf(stderr, "brelinde: %s\n",
                 Format(msg::kWaylandUnreachable, std::getenv("WAYLAND_DISPLAY")).c_str());
    return false;
  }
  ShowLock lock;
  if (!lock.Take()) return true;  // a show runs on this desktop already
  if (!connection->LayerShell()) {
    std::fprintf(stderr, "brelinde: %s\n", msg::kNoLayerShell.data());
    connection.reset();
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    toolkit.start_show();
    return true;
  }
  RunLayerShow(*connection, toolkit);
  return true;
}

}  // namespace brelinde::wayland

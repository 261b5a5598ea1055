#include "shells/wayland/StartLayerShow.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Errors.h"
#include "platform/posix/FrameLog.h"
#include "platform/posix/PosixSystem.h"
#include "shells/wayland/Connection.h"
#include "shells/wayland/LayerShowWindow.h"
#include "shells/wayland/LayerSurface.h"
#include "shells/wayland/ShowLock.h"
#include "shells/wayland/ShowOutputs.h"
#include "shells/wayland/StopSignals.h"
#include "shells/wayland/SurfaceView.h"
#include "show/ShowRun.h"
#include "show/Vazuror.h"

namespace brelinde::wayland {
namespace {

// The compositor is gone with the show still on: its values and files are put back, and the
// process ends (nothing can be shown any more).
void EndWithoutCompositor() {
  std::fprintf(stderr, "brelinde: %s\n", msg::kWaylandLost.data());
  FinishShowWithoutWindow();
  std::fflush(nullptr);
  ::_exit(1);
}

// The layer-shell surfaces of one show. The stop signals are caught, the application object made
// and the system's services installed before the show changes anything.
class LayerShowHost final : public ShowHost {
 public:
  LayerShowHost(Connection& connection, const ToolkitShell& toolkit) : connection_(connection) {
    // Qt's boxes go to the same desktop.
    ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
    app_ = toolkit.make_application();
    window_ = std::make_unique<TLayerShowWindow>();
    window_->SetErrorBoxes(toolkit.show_error, toolkit.close_error_boxes);
    system_ = std::make_unique<WaylandPointerSystem>(
        [w = window_.get()] { return w->PointerPosition().value_or(TPoint{}); });
  }
  ~LayerShowHost() override { connection_.SetInputSink(nullptr); }
  LayerShowHost(const LayerShowHost&) = delete;
  LayerShowHost& operator=(const LayerShowHost&) = delete;

  void CreateShowWindow() override {
    stop_signals_.Watch([w = window_.get()] { w->Stop(FinishShow); });
  }

  TVazuror& CreateShow() override {
    view_ = std::make_unique<SurfaceView>();
    outputs_ = std::make_unique<ShowOutputs>(connection_, *window_, *view_);
    window_->SetOutputs(outputs_.get());
    if (const char* path = std::getenv("BRELINDE_FRAME_LOG"); path && *path) {
      frame_log_ = std::make_unique<FrameLog>(path);
      outputs_->OnSurface = [log = frame_log_.get()](LayerSurface& surface, int mirror) {
        const std::string line = mirror > 0 ? "mirror " + std::to_string(mirror) : "paint";
        surface.OnCommit = [log, line] { log->Line(line); };
      };
      auto shown = view_->OnPageShown;
      view_->OnPageShown = [log = frame_log_.get(), shown] {
        log->Line("shown");
        if (shown) shown();
      };
      view_->OnTransitionFinished = [log = frame_log_.get()] { log->Line("finished"); };
    }
    connection_.SetInputSink(window_.get());
    connection_.HideCursor();
    connection_.Watch([o = outputs_.get()] { o->Arrange(); }, EndWithoutCompositor);
    // Qt ends the process when its own connection breaks: through exit() in some versions (the
    // values are put back here), through _exit() in others (the journal puts them back at the
    // next start).
    static const bool end_registered = std::atexit([] {
                                         if (Vazuror) EndWithoutCompositor();
                                       }) == 0;
    (void)end_registered;
    outputs_->Start();
    show_ = std::make_unique<TVazuror>(*window_, *view_);
    window_->SetForm(show_.get());
    return *show_;
  }

  // Every output has its surface already: ShowOutputs keeps the mirrors.
  void CreateMirrors() override {}

  void ShowError(const std::exception& e) override { window_->ShowError(e); }

  void RunModal() override { window_->ShowModal(); }

 private:
  Connection& connection_;
  StopSignals stop_signals_;
  std::shared_ptr<void> app_;
  std::unique_ptr<TLayerShowWindow> window_;
  std::unique_ptr<WaylandPointerSystem> system_;
  std::unique_ptr<SurfaceView> view_;
  std::unique_ptr<ShowOutputs> outputs_;
  std::unique_ptr<FrameLog> frame_log_;
  std::unique_ptr<TVazuror> show_;
};

}  // namespace

bool WaylandWanted() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return false;
  const char* platform = std::getenv("BRELINDE_PLATFORM");
  const char* x11 = std::getenv("DISPLAY");
  return !(platform && std::string_view(platform) == "x11" && x11 && *x11);
}

bool StartWaylandShow(const ToolkitShell& toolkit) {
  const char* env = std::getenv("WAYLAND_DISPLAY");
  const std::string display = env ? env : "";
  std::unique_ptr<Connection> connection = Connection::Open();
  if (!connection) {
    std::fprintf(stderr, "brelinde: %s\n", Format(msg::kWaylandUnreachable, display).c_str());
    return false;
  }
  ShowLock lock;
  switch (lock.Take()) {
    case ShowLock::Outcome::kByAnother:
      return true;  // a show runs on this desktop already
    case ShowLock::Outcome::kNone:
      std::fprintf(stderr, "brelinde: %s\n", Format(msg::kNoShowLock, display).c_str());
      break;
    case ShowLock::Outcome::kHeld:
      break;
  }
  if (!connection->LayerShell()) {
    std::fprintf(stderr, "brelinde: %s\n", msg::kNoLayerShell.data());
    connection.reset();
    ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    toolkit.start_show();
    return true;
  }
  LayerShowHost host(*connection, toolkit);
  RunShow(host);
  return true;
}

}  // namespace brelinde::wayland

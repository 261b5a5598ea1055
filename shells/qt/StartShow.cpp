// StartShow: the show as one mode of the program.
#include <unistd.h>

#include <QCursor>
#include <QEvent>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Errors.h"
#include "platform/StartupTrace.h"
#include "platform/System.h"
#include "platform/posix/FrameLog.h"
#include "platform/posix/PosixSystem.h"
#include "protocol/ScreenSaver.h"
#include "shells/qt/Application.h"
#include "shells/qt/MirrorWindow.h"
#include "shells/qt/Monitors.h"
#include "shells/qt/PageView.h"
#include "shells/qt/PhotoDecoder.h"
#include "shells/qt/ShowWindow.h"
#include "shells/wayland/StopSignals.h"
#include "show/ShowRun.h"
#include "show/Vazuror.h"

namespace brelinde {
namespace {

// The display is gone (the toolkit ends the process through exit()) with the show still on: its
// values and files are put back before the process ends. Nothing after that may touch the dead
// connection, so the process ends here.
void EndWithoutDisplay() {
  if (!Vazuror) return;  // the show object is gone: the show ended in order
  std::fprintf(stderr, "brelinde: %s\n", msg::kDisplayLost.data());
  FinishShowWithoutWindow();
  std::fflush(nullptr);
  ::_exit(1);
}

// With BRELINDE_FRAME_LOG=path, one line per painted frame of the page view, per page file the
// view is sent to (right after the tick wrote it), per page that starts showing and per transition
// that ends: "<ns since the epoch> paint|navigated|shown|finished", and one per frame a mirror
// paints: "<ns> mirror N". The benchmark reads frame rates, the split between transitions and the
// still time, and each page's way from its tick to its first frame from it.
class PaintLog : public QObject {
 public:
  PaintLog(PageView* view, const char* path) : log_(path) {
    if (!log_.Open()) return;
    view->installEventFilter(this);
    connect(view, &PageView::Navigated, this, [this] { log_.Line("navigated"); });
    connect(view, &PageView::PageShown, this, [this] { log_.Line("shown"); });
    connect(view, &PageView::TransitionFinished, this, [this] { log_.Line("finished"); });
  }

  // A widget that paints the frames of mirror number mirror (from 1).
  void WatchMirror(QWidget* painter, int mirror) {
    if (!log_.Open()) return;
    painter->setProperty(kMirrorProperty, mirror);
    painter->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const int mirror = watched->property(kMirrorProperty).toInt();
    log_.Line(mirror > 0 ? "mirror " + std::to_string(mirror) : "paint");
    return false;
  }

 private:
  static constexpr const char* kMirrorProperty = "brelindeMirror";
  FrameLog log_;
};

// The Qt windows of one show. The stop signals are caught before anything changes.
class QtShowHost final : public ShowHost {
 public:
  void CreateShowWindow() override {
    if (!QApplication::instance()) {
      UseDevicePixels();
      app_ = std::make_unique<TApplication>();
    }
    TraceStartup("toolkit");
    // On Qt's Wayland platform the pointer is where the compositor last showed it to one of the
    // show's windows; elsewhere the X server's.
    if (OnQtWayland()) {
      system_ = std::make_unique<WaylandPointerSystem>([] {
        const QPoint at = QCursor::pos();
        return TPoint{at.x(), at.y()};
      });
    }
    InstallPhotoDecoder();
    window_ = std::make_unique<TShowWindow>();
    TraceStartup("window");
    window_->SetCursorHidden(RunMode == rmSaver);
    stop_signals_.Watch([w = window_.get()] { w->Stop(FinishShow); });
  }

  TVazuror& CreateShow() override {
    view_ = new PageView(window_.get());
    if (const char* path = std::getenv("BRELINDE_FRAME_LOG"); path && *path) {
      frame_log_ = std::make_unique<PaintLog>(view_, path);
    }
    show_ = std::make_unique<TVazuror>(*window_, *view_);
    TraceStartup("settings read");
    window_->SetForm(show_.get());
    return *show_;
  }

  void CreateMirrors() override {
    ShowMirrors::PainterHook hook;
    if (frame_log_) {
      hook = [log = frame_log_.get()](QWidget* painter, int mirror) {
        log->WatchMirror(painter, mirror);
      };
    }
    mirrors_ = std::make_unique<ShowMirrors>(window_.get(), view_, std::move(hook));
    TraceStartup("mirrors");
  }

  void ShowError(const std::exception& e) override { window_->ShowError(e); }

  void RunModal() override {
    // A preview whose host window goes away ends like a stop signal.
    window_->OnHostGone = [w = window_.get()] { w->Stop(FinishShow); };
    static const bool end_registered = std::atexit(EndWithoutDisplay) == 0;
    (void)end_registered;
    window_->ShowModal();
  }

 private:
  StopSignals stop_signals_;
  std::unique_ptr<TApplication> app_;
  std::unique_ptr<WaylandPointerSystem> system_;
  std::unique_ptr<TShowWindow> window_;
  PageView* view_ = nullptr;  // a child of the window
  std::unique_ptr<TVazuror> show_;
  std::unique_ptr<PaintLog> frame_log_;
  std::unique_ptr<ShowMirrors> mirrors_;
};

}  // namespace

void StartShow() {
  QtShowHost host;
  RunShow(host);
}

}  // namespace brelinde

// Start-up: parse the command line, run exactly one mode, exit code.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "protocol/ScreenSaver.h"
#include "protocol/StartUp.h"
#include "shells/qt/Application.h"
#include "shells/qt/PhotoDecoder.h"
#include "shells/qt/ShowWindow.h"
#include "shells/qt/StartConfig.h"
#include "shells/wayland/StartLayerShow.h"
#include "show/RecoveryJournal.h"

namespace {

// The toolkit aborts without a display; say so in one line instead.
void RequireDisplay() {
  std::string why;
  if (!brelinde::DisplayAvailable(&why)) {
    std::fprintf(stderr, "brelinde: %s\n", why.c_str());
    std::exit(1);
  }
}

// A preview lives in a window of the X server: on a desktop without one, say that plainly.
void RequireX11ForPreview() {
  const char* x11 = std::getenv("DISPLAY");
  if ((x11 && *x11) || !brelinde::wayland::WaylandWanted()) return;
  std::fprintf(stderr, "brelinde: %s\n",
               brelinde::Format(brelinde::msg::kPreviewNeedsX11,
                                static_cast<long long>(brelinde::ParentWindow))
                   .c_str());
  std::exit(1);
}

// What the Wayland show takes from this shell: the application object (with the photo decoder),
// the error boxes, and the show itself for a compositor without layer-shell.
brelinde::wayland::ToolkitShell WaylandToolkit() {
  brelinde::wayland::ToolkitShell toolkit;
  toolkit.start_show = brelinde::StartShow;
  toolkit.make_application = []() -> std::shared_ptr<void> {
    brelinde::InstallPhotoDecoder();
    if (QApplication::instance()) return nullptr;
    return std::make_shared<brelinde::TApplication>();
  };
  toolkit.show_error = [](const std::exception& e) {
    brelinde::TApplication::ShowExceptionOver(e, nullptr);
  };
  toolkit.close_error_boxes = brelinde::TApplication::CloseErrorBoxes;
  return toolkit;
}

// The dialog on a Wayland desktop goes through the toolkit's Wayland platform.
void PreferWaylandToolkit() {
  if (brelinde::wayland::WaylandWanted()) ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
}

}  // namespace

int main(int argc, char** argv) {
  brelinde::SetApplicationArguments(argc, argv);
  const std::vector<std::string> args(argv, argv + argc);
  brelinde::StartUpModes modes;
  modes.recover = brelinde::RecoverAbandonedShows;
  modes.change_password = [] { brelinde::ChangePassword(); };
  modes.start_show = [] {
    // Wayland first where the desktop is Wayland; X11 where asked for or Wayland cannot be had.
    if (brelinde::RunMode == brelinde::rmSaver && brelinde::wayland::WaylandWanted() &&
        brelinde::wayland::StartWaylandShow(WaylandToolkit()))
      return;
    if (brelinde::RunMode == brelinde::rmPreview) RequireX11ForPreview();
    RequireDisplay();
    brelinde::StartShow();
  };
  modes.start_config = [] {
    PreferWaylandToolkit();
    RequireDisplay();
    brelinde::StartConfig();
  };
  modes.report_error = brelinde::ReportStartUpError;
  return brelinde::RunStartUp(args, modes);
}

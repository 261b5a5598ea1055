#include "shells/qt/Application.h"

#include <X11/Xlib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Errors.h"
#include "platform/Forms.h"
#include "shells/qt/X11Windows.h"

namespace brelinde {
namespace {
int g_argc = 1;
char g_program[] = "brelinde";
char* g_default_argv[] = {g_program, nullptr};
char** g_argv = g_default_argv;
constexpr const char* kApplicationTitle = "Brelinde";
}  // namespace

void SetApplicationArguments(int argc, char** argv) {
  // Qt keeps a reference to argc; only the program name is of use to it.
  g_argc = argc > 0 ? 1 : 0;
  g_argv = argv;
}

void UseDevicePixels() {
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_DEVICE_PIXEL_RATIO",
                           "QT_AUTO_SCREEN_SCALE_FACTOR"})
    ::unsetenv(name);
  ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
}

bool DisplayAvailable(std::string* why) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform && std::string_view(platform).substr(0, 3) != "xcb") return true;
  const char* name = std::getenv("DISPLAY");
  if (name && *name) {
    if (Display* d = XOpenDisplay(name)) {
      XCloseDisplay(d);
      return true;
    }
  }
  if (why)
    *why = name && *name ? Format(msg::kDisplayUnreachable, name) : std::string(msg::kNoDisplaySet);
  return false;
}

namespace {
// Without XDG_RUNTIME_DIR the toolkit makes "runtime-<user>" in the temp folder at start-up (to
// look for a Wayland display there): its name when it is not there yet, else empty.
std::string RuntimeFolderToolkitMakes() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return {};
  const char* temp = std::getenv("TMPDIR");
  std::string folder = temp && *temp ? temp : "/tmp";
  const passwd* user = ::getpwuid(::getuid());
  folder += "/runtime-" + (user ? std::string(user->pw_name) : std::to_string(::getuid()));
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 ? std::string() : folder;
}
}  // namespace

TApplication::TApplication() : TApplication(RuntimeFolderToolkitMakes()) {}

TApplication::TApplication(const std::string& runtime_folder) : QApplication(g_argc, g_argv) {
  // Nothing of ours stays in the temp folder; the folder goes only while empty, so another
  // program that has come to use it meanwhile keeps it.
  if (!runtime_folder.empty()) ::rmdir(runtime_folder.c_str());
  // No display name: the toolkit would append it to every window's caption, and a caption is
  // shown exactly as the window sets it.
  setApplicationName(kApplicationTitle);
  setQuitOnLastWindowClosed(false);
  if (!ApplicationExceptionHandler()) SetApplicationExceptionHandler(ShowException);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    HandleApplicationException(e);
    return true;
  }
}

namespace {
std::vector<QMessageBox*>& OpenErrorBoxes() {
  static std::vector<QMessageBox*> boxes;
  return boxes;
}

// Runs the box until it is answered or CloseErrorBoxes closes it.
void RunErrorBox(QMessageBox& box) {
  auto& open = OpenErrorBoxes();
  open.push_back(&box);
  box.exec();
  open.erase(std::remove(open.begin(), open.end(), &box), open.end());
}
}  // namespace

void TApplication::ShowExceptionOver(const std::exception& e, QWidget* above) {
  std::fprintf(stderr, "brelinde: %s\n", e.what());
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, QString::fromUtf8(e.what()),
                  QMessageBox::Ok, above);
  if (above) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // A window manager stacks the box among the windows it manages, and all of those lie below an
  // unmanaged full-screen show: the show steps down below the box (its frame) while the box is
  // open. Checked again and again, as a manager may restack its windows at any time.
  QTimer keep_below;
  if (above && above->windowFlags().testFlag(Qt::X11BypassWindowManagerHint)) {
    QObject::connect(&keep_below, &QTimer::timeout, &box, [&] {
      if (box.isVisible()) StackBelow(above->winId(), box.winId());
    });
    keep_below.start(100);
  }
  RunErrorBox(box);
}

void TApplication::ShowExceptionInside(const std::exception& e, QWidget* window) {
  std::fprintf(stderr, "brelinde: %s\n", e.what());
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, QString::fromUtf8(e.what()),
                  QMessageBox::Ok, window);
  // A widget of the window, on the application's colours (not the show's black), in the middle.
  box.setWindowFlags(Qt::Widget);
  QPalette colours = QApplication::palette();
  colours.setResolveMask(~QPalette::ResolveMask(0));  // every role set: none from the show
  box.setPalette(colours);
  box.setAutoFillBackground(true);
  box.adjustSize();
  box.move(std::max(0, (window->width() - box.width()) / 2),
           std::max(0, (window->height() - box.height()) / 2));
  box.raise();
  RunErrorBox(box);
}

void TApplication::CloseErrorBoxes() {
  for (QMessageBox* box : std::vector<QMessageBox*>(OpenErrorBoxes())) box->done(QMessageBox::Ok);
}

void ReportStartUpError(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::string why;
  if (!DisplayAvailable(&why)) return;
  std::unique_ptr<TApplication> owned;
  if (!QApplication::instance()) owned = std::make_unique<TApplication>();
  QMessageBox box(
      QMessageBox::Critical,
      QString::fromUtf8(msg::kApplicationErrorTitle.data(), msg::kApplicationErrorTitle.size()),
      QString::fromStdString(report), QMessageBox::Ok);
  box.exec();
}

}  // namespace brelinde

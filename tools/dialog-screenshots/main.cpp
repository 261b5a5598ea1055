// Pictures of the settings dialog for the documentation, as a user sees it: each page with the
// window manager's frame and title bar, and the Options page with its transition list open.
//   dialog-screenshots [FOLDER]    writes FOLDER/dialog-{options,links,about,tips,list}.png
//                                  (FOLDER: docs)
// Needs an X display with a window manager running; take-screenshots.sh provides both (Xvfb and
// openbox). The dialog reads its settings from a fresh hive in a temp folder, so it shows what a
// new user sees and the user's own settings are never touched.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/SettingsStore.h"
#include "platform/Registry.h"
#include "shells/qt/Application.h"
#include "shells/qt/ConfigDialog.h"

namespace {

// Lets the dialog and the window manager do their drawing for a while.
void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

// Types text into edit as the keyboard would, replacing what it holds.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

// What the screen shows of the dialog's frame: title bar and border included.
bool SaveFrame(const QWidget& dialog, const QString& file) {
  const QRect frame = dialog.frameGeometry();
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
      0, frame.x(), frame.y(), frame.width(), frame.height());
  if (!picture.save(file, "PNG")) {
    std::fprintf(stderr, "dialog-screenshots: cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
  if (argc > 2 || folder.startsWith('-')) {
    std::fprintf(stderr, "usage: dialog-screenshots [FOLDER]\n");
    return 2;
  }
  std::string why;
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!brelinde::DisplayAvailable(&why)) {
    std::fprintf(stderr, "dialog-screenshots: %s\n", why.c_str());
    return 1;
  }
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "dialog-screenshots: cannot create %s\n", qPrintable(folder));
    return 1;
  }
  char hive_dir[] = "/tmp/brelinde-screenshots-XXXXXX";
  if (!::mkdtemp(hive_dir)) {
    std::perror("dialog-screenshots: temp folder");
    return 1;
  }
  ::setenv("XDG_CONFIG_HOME", hive_dir, 1);
  // A picture folder of that home, stored as a user would type it.
  ::setenv("HOME", hive_dir, 1);
  std::filesystem::create_directory(std::string(hive_dir) + "/Bilder");
  {
    brelinde::TRegistry reg;
    reg.OpenKey(std::string(brelinde::kSettingsKey), true);
    reg.WriteValue(std::string(brelinde::kPictureFolderValue),
                   {brelinde::REG_EXPAND_SZ, std::string("~/Bilder", 9)});
  }

  int status = 0;
  {
    brelinde::SetApplicationArguments(argc, argv);
    brelinde::TApplication app;
    brelinde::TConfigDialog dialog;
    dialog.show();
    // The window manager frames the window: until then the frame is the window itself.
    QElapsedTimer clock;
    clock.start();
    while (dialog.frameGeometry() == dialog.geometry() && clock.elapsed() < 5000) Settle(50);
    if (dialog.frameGeometry() == dialog.geometry()) {
      std::fprintf(stderr, "dialog-screenshots: no window manager frames the dialog\n");
      status = 1;
    }
    const QFontInfo font(dialog.font());
    std::printf("font: %s, %d pt\n", qPrintable(font.family()), font.pointSize());
    auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
    const char* names[] = {"options", "links", "about", "tips", "pictures"};
    for (int i = 0; status == 0 && i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      Settle(300);
      if (!SaveFrame(dialog, QDir(folder).filePath(QStringLiteral("dialog-%1.png").arg(names[i]))))
        status = 1;
    }
    if (status == 0) {
      pages->setCurrentIndex(0);
      auto* list = dialog.findChild<QComboBox*>("comboEffekt");
      list->showPopup();
      Settle(300);
      if (!SaveFrame(dialog, QDir(folder).filePath(QStringLiteral("dialog-list.png")))) status = 1;
      list->hidePopup();
    }
    if (status == 0) {
      pages->setCurrentIndex(4);
      TypeInto(dialog.findChild<QLineEdit*>("editOrdner"), QStringLiteral("~/Fotos"));
      Settle(300);
      if (!SaveFrame(dialog, QDir(folder).filePath(QStringLiteral("dialog-folder-missing.png"))))
        status = 1;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(hive_dir, ignored);
  return status;
}

// What the X server shows in a rectangle of the screen, window manager's frames included, saved
// as a picture file whose format follows its name (.png, or .ppm for a shell script to read):
//   screen_grab X Y WIDTH HEIGHT FILE
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: screen_grab X Y WIDTH HEIGHT FILE\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height);
  if (picture.width() != width || picture.height() != height || !picture.save(argv[5])) {
    std::fprintf(stderr, "screen_grab: cannot save %dx%d+%d+%d to %s\n", width, height, x, y,
                 argv[5]);
    return 1;
  }
  return 0;
}

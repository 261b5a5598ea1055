// The application object: one per process, with the per-message error report.
#pragma once

#include <QApplication>
#include <string>

namespace brelinde {

// Remembers the process arguments for the application object.
void SetApplicationArguments(int argc, char** argv);

// False, with one clear line in *why, when no display can be reached (the toolkit would abort).
bool DisplayAvailable(std::string* why);

// For the show: no scaling of a high-density screen (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, or
// the factor Qt derives from the screen's DPI). The show's windows, the pages laid out for them and
// every frame are then in device pixels, and a frame is painted 1:1. To be called before the
// application object exists; the dialog, another process, keeps scaling.
void UseDevicePixels();

// The application object. An error raised while a message is handled is shown in an error box
// titled with the application's title, and the run goes on with the next message.
class TApplication : public QApplication {
 public:
  TApplication();
  bool notify(QObject* receiver, QEvent* event) override;
  // The error box; the application's report of handler errors (ApplicationExceptionHandler in
  // platform/Forms.h) unless something else was installed, as tests do to observe them.
  static void ShowException(const std::exception& e) { ShowExceptionOver(e, nullptr); }
  // The same box, belonging to the window above (when not null) and in front of it.
  static void ShowExceptionOver(const std::exception& e, QWidget* above);
  // The same box drawn inside window, for a window that nothing else can be seen above.
  static void ShowExceptionInside(const std::exception& e, QWidget* window);
  // Closes every error box that is open (their runs return), for an end that waits for no one.
  static void CloseErrorBoxes();

 private:
  explicit TApplication(const std::string& runtime_folder);
};

// Start-up's error report: on stderr, and in a box titled "Anwendungsfehler" where a display is.
void ReportStartUpError(const std::string& report);

}  // namespace brelinde

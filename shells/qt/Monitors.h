// The monitors of the X display, as RandR (or Xinerama, where RandR says nothing) reports them,
// and a watch that reports when they change. Xlib stays inside the .cpp: its macros clash with Qt.
#pragma once

#include <QObject>
#include <QRect>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace brelinde {

struct Monitor {
  QRect geometry;  // root-window coordinates
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// Where a full-screen show puts its windows (ArrangeShow in show/ShowLayout.h): the show window
// on the primary monitor, a mirror on every other.
struct MonitorLayout {
  QRect primary;
  std::vector<QRect> others;
  bool Empty() const { return primary.isEmpty(); }
  bool operator==(const MonitorLayout&) const = default;
};
MonitorLayout ArrangeMonitors(const std::vector<Monitor>& monitors);

// The active monitors of the application's display; on Qt's Wayland platform, which has no X
// display, the outputs as Qt's screens (logical sizes, as the compositor gives them).
std::vector<Monitor> QueryMonitors();

// Whether the application runs on Qt's Wayland platform: no grabs, no unmanaged windows, and a
// window covers an output only full screen.
bool OnQtWayland();

// On Qt's Wayland platform, where only the compositor places windows: the window goes full screen
// on the output at geometry (the primary one where none is there any more), at once if it is on
// the screen, else when it is shown full screen.
void MoveToOutput(QWidget* window, const QRect& geometry);

// The rectangle a full-screen window covers: the primary monitor's, else the primary screen's.
QRect FullScreenGeometry();

// Reports changes of the monitors, on a connection of its own: RandR's screen, output and CRTC
// events, and a check every second for what the server does not announce (monitors set by
// `xrandr --setmonitor`). On Qt's Wayland platform: the screens Qt adds and removes, and the same
// check for a changed size.
class MonitorWatch : public QObject {
  Q_OBJECT

 public:
  explicit MonitorWatch(QObject* parent = nullptr);
  ~MonitorWatch() override;

  const std::vector<Monitor>& Monitors() const { return monitors_; }

 signals:
  void Changed();

 private:
  void Check();

  _XDisplay* display_ = nullptr;
  int randr_event_base_ = -1;
  std::vector<Monitor> monitors_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer poll_;
};

}  // namespace brelinde

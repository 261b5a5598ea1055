// The monitors of the X display, as RandR (or Xinerama, where RandR says nothing) reports them,
// and a watch that reports when they change. Xlib stays inside the .cpp: its macros clash with Qt.
#pragma once

#include <QObject>
#include <QRect>
#include <QSocketNotifier>
#include <QTimer>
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

// The active monitors of the application's display; empty where there is no X11 display.
std::vector<Monitor> QueryMonitors();

// The rectangle a full-screen window covers: the primary monitor's, else the primary screen's.
QRect FullScreenGeometry();

// Reports changes of the monitors, on a connection of its own: RandR's screen, output and CRTC
// events, and a check every second for what the server does not announce (monitors set by
// `xrandr --setmonitor`).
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

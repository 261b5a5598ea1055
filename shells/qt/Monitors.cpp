/*
 * Finds the monitors of the display and tells when they change. QueryMonitorsOf takes the best
 * source the X server offers: RandR 1.5 monitors, then RandR 1.2 CRTCs, then Xinerama heads, and
 * last the whole screen as one monitor. On Qt's Wayland platform, Qt's screens take their place.
 * ArrangeMonitors passes the list to ArrangeShow and turns its result back into QRects.
 * MonitorWatch keeps the last list, queries again on RandR events or a one-second poll, and emits
 * Changed only when the list differs.
 */
#include "shells/qt/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "shells/qt/X11Windows.h"
#include "show/ShowLayout.h"

// Xlib's macros clash with Qt's names: it comes after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace brelinde {
namespace {

// The poll's period catches changes that no event announces.
constexpr int kPollInterval = 1000;  // ms

// Only true when the extension exists and the version query succeeds; major and minor then hold
// the server's RandR version.
bool HasRandr(Display* display, int* event_base, int* major, int* minor) {
  int error_base = 0;
  return XRRQueryExtension(display, event_base, &error_base) &&
         XRRQueryVersion(display, major, minor);
}

// RandR 1.5 monitors (those set by `xrandr --setmonitor` among them).
std::vector<Monitor> RandrMonitors(Display* display, Window root) {
  std::vector<Monitor> list;
  int count = 0;
  // True asks for active monitors only; a null result leaves the list empty.
  XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
  for (int i = 0; info && i < count; ++i) {
    list.push_back(
        {QRect(info[i].x, info[i].y, info[i].width, info[i].height), info[i].primary != 0});
  }
  if (info) XRRFreeMonitors(info);
  return list;
}

// RandR 1.2: the CRTCs that drive an output.
std::vector<Monitor> RandrCrtcs(Display* display, Window root) {
  std::vector<Monitor> list;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources) return list;
  const RROutput primary = XRRGetOutputPrimary(display, root);
  for (int c = 0; c < resources->ncrtc; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[c]);
    if (!crtc) continue;
    // A CRTC without a mode or an output drives nothing and is skipped, but it is still freed
    // below.
    if (crtc->mode != None && crtc->noutput > 0) {
      // Primary when the primary output is among the outputs this CRTC drives.
      const bool is_primary = std::find(crtc->outputs, crtc->outputs + crtc->noutput, primary) !=
                              crtc->outputs + crtc->noutput;
      list.push_back(
          {QRect(crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)),
           is_primary});
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return list;
}

std::vector<Monitor> XineramaHeads(Display* display) {
  std::vector<Monitor> list;
  if (!XineramaIsActive(display)) return list;
  int count = 0;
  XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
  for (int i = 0; heads && i < count; ++i) {
    list.push_back(
        {QRect(heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height), i == 0});
  }
  if (heads) XFree(heads);
  return list;
}

std::vector<Monitor> QueryMonitorsOf(Display* display) {
  const Window root = DefaultRootWindow(display);
  int event_base = 0, major = 0, minor = 0;
  // RandR answers for every monitor it knows, also with none when all outputs are off.
  if (HasRandr(display, &event_base, &major, &minor)) {
    // For example, RandR 1.6 or 2.0 gives monitors, 1.2 to 1.4 give CRTCs, and 1.0 or 1.1 fall
    // through to Xinerama.
    if (major > 1 || (major == 1 && minor >= 5)) return RandrMonitors(display, root);
    if (major == 1 && minor >= 2) return RandrCrtcs(display, root);
  }
  int xinerama_event = 0, xinerama_error = 0;
  if (XineramaQueryExtension(display, &xinerama_event, &xinerama_error)) {
    std::vector<Monitor> heads = XineramaHeads(display);
    // An inactive Xinerama yields no heads; then the whole screen is taken.
    if (!heads.empty()) return heads;
  }
  // Neither: the screen is one monitor.
  return {Monitor{QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                        DisplayHeight(display, DefaultScreen(display))),
                  true}};
}

std::vector<Monitor> QtScreens() {
  std::vector<Monitor> list;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    list.push_back({screen->geometry(), screen == primary});
  }
  return list;
}

}  // namespace

MonitorLayout ArrangeMonitors(const std::vector<Monitor>& monitors) {
  const auto rect = [](const QRect& r) {
    return pageview::Rect{r.x(), r.y(), r.width(), r.height()};
  };
  const auto qrect = [](const pageview::Rect& r) { return QRect(r.x, r.y, r.width, r.height); };
  std::vector<MonitorArea> areas;
  areas.reserve(monitors.size());
  for (const Monitor& m : monitors) areas.push_back({rect(m.geometry), m.primary});
  const ShowLayout arranged = ArrangeShow(areas);
  MonitorLayout layout;
  // An empty layout, for example for no monitors, comes back with an empty primary.
  if (arranged.Empty()) return layout;
  layout.primary = qrect(arranged.primary);
  for (const pageview::Rect& r : arranged.others) layout.others.push_back(qrect(r));
  return layout;
}

std::vector<Monitor> QueryMonitors() {
  if (Display* display = X11Display()) return QueryMonitorsOf(display);
  // With neither an X display nor Wayland, there are no monitors.
  return OnQtWayland() ? QtScreens() : std::vector<Monitor>{};
}

bool OnQtWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void MoveToOutput(QWidget* window, const QRect& geometry) {
  QScreen* screen = QGuiApplication::primaryScreen();
  for (QScreen* s : QGuiApplication::screens()) {
    // The last screen that matches wins; with no match the primary screen stays the target.
    if (s->geometry() == geometry) screen = s;
  }
  // Nothing is done without a screen, or when the window is already on it.
  if (!screen || window->screen() == screen) return;
  const bool shown = window->isVisible();
  // Full screen is asked for on the window's output: left first, so that it is asked for anew.
  if (shown) window->showNormal();
  window->setScreen(screen);
  if (shown) window->showFullScreen();
}

QRect FullScreenGeometry() {
  const MonitorLayout layout = ArrangeMonitors(QueryMonitors());
  if (!layout.Empty()) return layout.primary;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

MonitorWatch::MonitorWatch(QObject* parent) : QObject(parent) {
  poll_.setInterval(kPollInterval);
  connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
  if (!X11Display()) {
    if (!OnQtWayland()) return;
    monitors_ = QtScreens();
    // Queued: Qt tells of a new screen before its size is known.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &MonitorWatch::Check,
            Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &MonitorWatch::Check,
            Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &MonitorWatch::Check,
            Qt::QueuedConnection);
    poll_.start();
    return;
  }
  // A second connection to the same display, whose events only this watch reads.
  display_ = XOpenDisplay(DisplayString(X11Display()));
  if (!display_) {
    // No second connection: the monitors of the start stay.
    monitors_ = QueryMonitors();
    return;
  }
  int major = 0, minor = 0;
  if (HasRandr(display_, &randr_event_base_, &major, &minor)) {
    XRRSelectInput(display_, DefaultRootWindow(display_),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    // -1 marks RandR as absent: events still count as changes, but they skip
    // XRRUpdateConfiguration.
    randr_event_base_ = -1;
  }
  // Sends the select request to the server before the connection's socket is watched.
  XFlush(display_);
  monitors_ = QueryMonitorsOf(display_);
  notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    bool changed = false;
    // Drains every queued event. Any event counts as a change; Check then compares lists, so an
    // event that changed nothing emits nothing.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      // Keeps Xlib's cached screen size current, which DisplayWidth and DisplayHeight read in the
      // fallback.
      if (randr_event_base_ >= 0 && event.type == randr_event_base_ + RRScreenChangeNotify)
        XRRUpdateConfiguration(&event);
      changed = true;
    }
    if (changed) Check();
  });
  poll_.start();
}

MonitorWatch::~MonitorWatch() {
  // The notifier watches this connection's socket, so it goes before the display is closed.
  notifier_.reset();
  if (display_) XCloseDisplay(display_);
}

void MonitorWatch::Check() {
  // display_ is null here only on Wayland, because the poll and notifier never start after a
  // failed second connection.
  std::vector<Monitor> now = display_ ? QueryMonitorsOf(display_) : QtScreens();
  // Lists equal in order, geometry and primary flag emit nothing.
  if (now == monitors_) return;
  monitors_ = std::move(now);
  emit Changed();
}

}  // namespace brelinde

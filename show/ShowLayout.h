// Where a full-screen show puts its windows on several monitors, and a page laid out for a mirror
// window's size: the toolkit-free part of the mirrors, shared by the Qt and the Win32 shells.
#pragma once

#include <string>
#include <vector>

#include "pageview/Frame.h"
#include "pageview/PageReader.h"

namespace brelinde {

struct MonitorArea {
  pageview::Rect geometry;  // in the desktop's coordinates
  bool primary = false;
  bool operator==(const MonitorArea&) const = default;
};

// The show window on the primary monitor (the first one if none is primary), a mirror on every
// other. A monitor without area is left out, and so is one that lies inside another (a clone
// shows that one's part anyway). No monitor gives an empty layout.
struct ShowLayout {
  pageview::Rect primary;
  std::vector<pageview::Rect> others;
  bool Empty() const { return primary.Empty(); }
  bool operator==(const ShowLayout&) const = default;
};
ShowLayout ArrangeShow(const std::vector<MonitorArea>& monitors);

// The page file at path laid out for a window of width x height instead of the one it was
// written for: its cell takes the window's size and its picture is fitted to that anew. Throws
// EInOutError when the page file cannot be read; a picture that cannot be measured keeps its fit.
pageview::PageDocument PageForWindow(const std::string& path, int width, int height);

}  // namespace brelinde

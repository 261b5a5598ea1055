/*
 * Chooses where a full-screen show puts its windows and adapts a page to a mirror window's size.
 * ArrangeShow drops monitors with no area and monitors that lie inside another. It moves the
 * primary mark onto a kept monitor that contains the primary one, then splits the kept monitors
 * into the show's rectangle and the mirrors' rectangles. PageForWindow reads a page, gives its
 * cell the window's size, and measures the JPEG of a percent-sized picture so that FitAttribute
 * can choose anew between filling the height and filling the width.
 */
#include "show/ShowLayout.h"

#include <algorithm>
#include <exception>
#include <span>

#include "pictures/JpegDecode.h"
#include "platform/Files.h"
#include "show/SlidePages.h"

namespace brelinde {
namespace {

// Edges count as inside, so every rectangle contains itself; callers must skip the same index
// themselves.
bool Contains(const pageview::Rect& outer, const pageview::Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

}  // namespace

ShowLayout ArrangeShow(const std::vector<MonitorArea>& monitors) {
  std::vector<MonitorArea> kept;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const MonitorArea& m = monitors[i];
    if (m.geometry.Empty()) continue;
    // Inside another: of two equal ones the first stays (the primary flag moves to it).
    bool inside = false;
    for (size_t j = 0; j < monitors.size() && !inside; ++j) {
      const pageview::Rect& o = monitors[j].geometry;
      if (j == i || o.Empty() || !Contains(o, m.geometry)) continue;
      // Identical monitors 0 and 1: for i = 0, j = 1 is equal and later, so 0 stays; for i = 1, j
      // = 0 is equal and earlier, so 1 goes. A strictly smaller monitor goes whatever its index.
      inside = o != m.geometry || j < i;
    }
    if (!inside) kept.push_back(m);
  }
  for (const MonitorArea& m : monitors) {
    // A primary monitor that was dropped marks each kept monitor that contains it, so the show
    // still lands on the area where the primary lies.
    if (!m.primary || m.geometry.Empty()) continue;
    for (MonitorArea& k : kept) {
      if (Contains(k.geometry, m.geometry)) k.primary = true;
    }
  }
  ShowLayout layout;
  if (kept.empty()) return layout;
  auto primary =
      std::find_if(kept.begin(), kept.end(), [](const MonitorArea& m) { return m.primary; });
  if (primary == kept.end()) primary = kept.begin();
  layout.primary = primary->geometry;
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it != primary) layout.others.push_back(it->geometry);
  }
  return layout;
}

pageview::PageDocument PageForWindow(const std::string& path, int width, int height) {
  pageview::PageDocument page = pageview::ReadPage(path);
  // A cell size the page leaves at zero stays zero; only a size it sets takes the window's.
  if (page.cell_width) page.cell_width = width;
  if (page.cell_height) page.cell_height = height;
  if (!page.image) return page;
  pageview::PageImage& image = *page.image;
  const bool fitted = image.width.unit == pageview::Length::Unit::kPercent ||
                      image.height.unit == pageview::Length::Unit::kPercent;
  // Pictures sized in absolute units are left as the page gives them.
  if (!fitted) return page;
  try {
    const std::string bytes = ReadWholeFile(image.src);
    const JpegSize size = ReadJpegSize(std::as_bytes(std::span(bytes.data(), bytes.size())));
    // Window 1000x500 and picture 800x600: 500/600*800 rounds to 667, which is less than 1000, so
    // the picture is fitted by height. The other length is cleared so the picture keeps its
    // aspect.
    const bool by_height =
        FitAttribute(width, height, size.width, size.height).starts_with("height");
    image.width = by_height ? pageview::Length{} : pageview::Length::Percent(100);
    image.height = by_height ? pageview::Length::Percent(100) : pageview::Length{};
  } catch (const std::exception&) {
    // The view reports a picture it cannot show; the fit the page asks for stays.
  }
  return page;
}

}  // namespace brelinde

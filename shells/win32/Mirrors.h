// The mirrors of a full-screen show on Windows: every monitor beside the show window's gets a
// borderless top-most window of the show's own that never takes activation and shows the same
// pages, laid out for that monitor, with the same transitions. Where a mirror has the show
// window's size it paints the show's frames (one decoded picture, one composition for both).
// The show itself (TVazuror) knows nothing of them.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "pageview/Compositor.h"
#include "pageview/PageRender.h"
#include "show/ShowLayout.h"

namespace brelinde {

class TWin32PageView;
class TWin32ShowWindow;

// The monitors as Windows reports them (EnumDisplayMonitors), in desktop coordinates.
std::vector<MonitorArea> QueryMonitors();

class TWin32MirrorWindow {
 public:
  TWin32MirrorWindow(HWND show_window, int number, const pageview::Rect& geometry);
  ~TWin32MirrorWindow();
  TWin32MirrorWindow(const TWin32MirrorWindow&) = delete;
  TWin32MirrorWindow& operator=(const TWin32MirrorWindow&) = delete;

  HWND Handle() const { return hwnd_; }
  const pageview::Rect& Geometry() const { return geometry_; }
  void SetGeometry(const pageview::Rect& geometry);

  // The page view of its own; nullptr while it paints another view's frames.
  TWin32PageView* View() const { return view_.get(); }
  TWin32PageView* UseOwnView();
  // Paints source's frames, which are made for a window of this size.
  void UseFramesOf(TWin32PageView* source);
  TWin32PageView* Source() const { return source_; }
  // The source's frame changed by damage (its coordinates) and the source painted that: this
  // window paints the same.
  void SourceChanged(const pageview::Damage& damage);

  LRESULT Receive(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  void Paint();
  void ForwardMouse(UINT msg, WPARAM wparam, LPARAM lparam);

  HWND show_window_;
  HWND hwnd_ = nullptr;
  int number_;
  pageview::Rect geometry_;
  std::unique_ptr<TWin32PageView> view_;
  TWin32PageView* source_ = nullptr;
  std::string log_name_;
  pageview::Damage scaled_;
};

// The mirrors of one show. They follow the monitors (WM_DISPLAYCHANGE: added, removed, moved,
// resized; with no monitor at all everything stays as it is), move the show window to the
// primary monitor, and follow the show's page view through its navigations.
class TWin32ShowMirrors {
 public:
  TWin32ShowMirrors(TWin32ShowWindow& window, TWin32PageView& view);
  ~TWin32ShowMirrors();
  TWin32ShowMirrors(const TWin32ShowMirrors&) = delete;
  TWin32ShowMirrors& operator=(const TWin32ShowMirrors&) = delete;

  void Arrange(const ShowLayout& layout);
  size_t Count() const { return mirrors_.size(); }

 private:
  void Navigated(const std::string& path);
  void FrameChanged(const TWin32PageView* source, const pageview::Damage& damage);
  void PlaceView(TWin32PageView& view, const pageview::Rect& window) const;
  void Refit(TWin32PageView& view, const pageview::Rect& window,
             const pageview::TransitionChoice& choice) const;

  TWin32ShowWindow& window_;
  TWin32PageView& view_;
  std::vector<std::unique_ptr<TWin32MirrorWindow>> mirrors_;
  std::string last_page_;
};

}  // namespace brelinde

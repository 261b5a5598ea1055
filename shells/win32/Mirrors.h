// The mirrors of a full-screen show on Windows: every monitor beside the show window's gets a
// borderless top-most window of the show's own that never takes activation (show/MirrorSet.h has
// what they show).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "pageview/Compositor.h"
#include "shells/win32/PageView.h"
#include "show/MirrorSet.h"

namespace brelinde {

class TWin32ShowWindow;

// The monitors as Windows reports them (EnumDisplayMonitors), in desktop coordinates.
std::vector<MonitorArea> QueryMonitors();

class Win32MirrorWindow : public Mirror {
 public:
  Win32MirrorWindow(HWND show_window, int number, const pageview::Rect& geometry);
  ~Win32MirrorWindow() override;
  Win32MirrorWindow(const Win32MirrorWindow&) = delete;
  Win32MirrorWindow& operator=(const Win32MirrorWindow&) = delete;

  HWND Handle() const { return hwnd_; }

  // Mirror.
  pageview::Rect Geometry() const override { return geometry_; }
  void SetGeometry(const pageview::Rect& geometry) override;
  Win32PageView* View() const override { return view_.get(); }
  Win32PageView& UseOwnView() override;
  void UseFramesOf(MirrorView& source) override;

  Win32PageView* Source() const { return source_; }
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
  std::unique_ptr<Win32PageView> view_;
  Win32PageView* source_ = nullptr;
  std::string log_name_;
  pageview::Damage scaled_;
};

// The mirrors of one show (MirrorSet) over Win32 windows; they follow WM_DISPLAYCHANGE.
class Win32ShowMirrors : private MirrorHost {
 public:
  Win32ShowMirrors(TWin32ShowWindow& window, Win32PageView& view);
  ~Win32ShowMirrors() override;
  Win32ShowMirrors(const Win32ShowMirrors&) = delete;
  Win32ShowMirrors& operator=(const Win32ShowMirrors&) = delete;

  size_t Count() const { return set_.Count(); }

 private:
  // MirrorHost.
  pageview::Rect ShowWindowGeometry() const override;
  void SetShowWindowGeometry(const pageview::Rect& geometry) override;
  MirrorView& ShowView() override;
  std::unique_ptr<Mirror> MakeMirror(int number, const pageview::Rect& geometry) override;
  void Placed(Mirror& placed, int number) override;
  void Arranged() override {}

  void FrameChanged(const Win32PageView* source, const pageview::Damage& damage);

  TWin32ShowWindow& window_;
  Win32PageView& view_;
  MirrorSet set_{*this};
};

}  // namespace brelinde

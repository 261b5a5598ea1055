// The page view on Win32: WebBrowser1 of the show window as a child window over the page view's
// engine. Pages are rendered on the render worker; transitions are composed one frame per display
// refresh and put on the screen with SetDIBitsToDevice. It takes no focus and no input: mouse and
// keys reach the window beneath.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pageview/PageViewEngine.h"
#include "pageview/RenderWorker.h"
#include "platform/Forms.h"
#include "show/MirrorSet.h"

namespace brelinde {

// Wakes the user-interface thread once per display refresh while a transition plays: DwmFlush
// where composition is on, else a waitable timer at the monitor's rate. At most one wake-up is
// pending at a time; between transitions the thread sleeps.
class FramePacer {
 public:
  FramePacer(HWND target, UINT message);
  ~FramePacer();
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  void Start();
  void Stop();
  // The user-interface thread has taken the wake-up: the next one may be posted.
  void Taken() { pending_ = false; }

 private:
  void Run();
  void WaitForRefresh();

  HWND target_;
  UINT message_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  bool quit_ = false;
  std::atomic<bool> pending_{false};
  HANDLE timer_ = nullptr;
  LARGE_INTEGER frequency_{};
  LONGLONG next_ = 0;
  std::thread thread_;
};

// Asks for what damage changed of a frame shown with its top left corner at (x, y) in hwnd to be
// painted: that alone goes to the screen.
void InvalidateDamage(HWND hwnd, const pageview::Damage& damage, int x, int y);
// Paints what hwnd's update region asks for between BeginPaint and EndPaint: the parts of frame
// (its top left corner at (x, y)) that lie in it, each alone, and the rest black, so that nothing
// stale shows outside the frame or before the first page. Call it before BeginPaint, which
// empties the update region; dc and area are BeginPaint's.
class FramePaint {
 public:
  explicit FramePaint(HWND hwnd);
  // Returns the area painted, in pixels.
  int64_t Paint(HDC dc, const RECT& area, const pageview::Frame& frame, int x, int y) const;

 private:
  std::vector<RECT> rects_;  // the update region's rectangles; none: the paint area whole
};

class Win32PageView : public TWebBrowserView, public MirrorView {
 public:
  Win32PageView();
  ~Win32PageView() override;
  Win32PageView(const Win32PageView&) = delete;
  Win32PageView& operator=(const Win32PageView&) = delete;

  // Creates the view's window inside parent, at the bounds set so far.
  void Attach(HWND parent);
  // The parent's client area changed: only the part inside it shows.
  void ParentResized() { UpdateGeometry(); }
  HWND Window() const { return hwnd_.load(); }

  // MirrorView. Follow shows another view's page, laid out for this one, with that view's
  // transition (a mirror); TransitionStart is on the clock every view of the process shares.
  pageview::Rect Bounds() const override { return {left_, top_, width_, height_}; }
  void SetBounds(const pageview::Rect& r) override { Place(r.x, r.y, r.width, r.height); }
  void Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice) override;
  const pageview::TransitionChoice& LastChoice() const override { return engine_.LastChoice(); }
  bool Animating() const override { return engine_.Animating(); }
  double TransitionStart() const override { return engine_.TransitionStart(); }
  void SyncTransitionStart(double start) override { engine_.SyncStart(start); }
  // The frame that shows and where it shows in the parent's client area.
  const pageview::Frame& DisplayFrame() const { return engine_.Display(); }
  pageview::Rect DisplayRect() const;
  // The frame log's word for this view's paints ("paint" by default).
  void SetLogName(std::string name) { log_name_ = std::move(name); }
  // A line of the frame log (nothing without one): also for a window that paints this view's
  // frames.
  void LogLine(const std::string& what);

  // Navigate took a page file / a page starts to show / DisplayFrame() changed by damage (its
  // coordinates) and the view has painted that: a mirror of its frames paints the same.
  std::function<void(const std::string&)> OnNavigated;
  std::function<void()> OnShown;
  std::function<void(const pageview::Damage&)> OnFrameChanged;

  // TWebBrowserView. Navigate raises EInOutError when the page file cannot be read.
  void Navigate(const std::string& path) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int ClientWidth() const override { return width_; }
  void SetLeft(int left) override { Place(left, top_, width_, height_); }
  void SetTop(int top) override { Place(left_, top, width_, height_); }
  void SetWidth(int width) override { Place(left_, top_, width, height_); }
  void SetHeight(int height) override { Place(left_, top_, width_, height); }
  void SetClientWidth(int width) override { Place(left_, top_, width, height_); }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override;

  // One message of the view's window, from its window procedure.
  LRESULT Receive(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

 private:
  static constexpr UINT kResultMessage = WM_APP + 2;
  static constexpr UINT kFrameMessage = WM_APP + 3;

  double Now() const;
  void Place(int left, int top, int width, int height);
  void UpdateGeometry();
  void TakeResults();
  void NextFrame();
  void Paint();
  // The frame changed whole (a new page, a new size, a transition cut short).
  void InvalidateWhole();
  void Navigated(const std::string& path, bool was_animating);

  pageview::PageViewEngine engine_;
  std::unique_ptr<pageview::RenderWorker> worker_;
  std::unique_ptr<FramePacer> pacer_;
  std::mutex results_mutex_;
  std::deque<pageview::RenderResult> results_;
  std::atomic<HWND> hwnd_{nullptr};
  HWND parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  std::string log_name_ = "paint";
  // With BRELINDE_FRAME_LOG=path, one line per painted frame, per page file the view is sent to,
  // per page that starts showing and per transition that ends: "<ns since the epoch> paint <pixels
  // painted>|navigated|shown|finished", as on Linux (bench/).
  std::FILE* frame_log_ = nullptr;
  long long origin_epoch_ns_ = 0;
};

}  // namespace brelinde

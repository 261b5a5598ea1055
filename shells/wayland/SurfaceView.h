// The page view on Wayland: WebBrowser1 of the show window, and the page view of a mirror. It
// reads each page it is sent to, renders it off the user-interface thread, and plays the
// Page-Exit transition of the page it leaves on the surfaces it is shown on, one frame per frame
// callback of the first of them; between transitions nothing runs.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pageview/PageViewEngine.h"
#include "pageview/RenderWorker.h"
#include "platform/Forms.h"

namespace brelinde::wayland {

class LayerSurface;

class SurfaceView : public TWebBrowserView {
 public:
  SurfaceView();
  ~SurfaceView() override;
  SurfaceView(const SurfaceView&) = delete;
  SurfaceView& operator=(const SurfaceView&) = delete;

  // The size of the window the view lies in: only the part inside it shows.
  void SetWindowSize(int width, int height);
  // Shows the view on surface (of the window's size) as well; until RemoveSurface.
  void AddSurface(LayerSurface* surface);
  void RemoveSurface(LayerSurface* surface);

  // TWebBrowserView. Navigate raises EInOutError when the page file cannot be read.
  void Navigate(const std::string& path) override;
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int ClientWidth() const override { return width_; }
  void SetLeft(int left) override { SetGeometry(left, top_, width_, height_); }
  void SetTop(int top) override { SetGeometry(left_, top, width_, height_); }
  void SetWidth(int width) override { SetGeometry(left_, top_, width, height_); }
  void SetHeight(int height) override { SetGeometry(left_, top_, width_, height); }
  void SetClientWidth(int width) override { SetGeometry(left_, top_, width, height_); }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override;
  void SetGeometry(int left, int top, int width, int height);

  // Shows page with the transition chosen by another view (a mirror follows the show's view).
  void Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice);
  const pageview::TransitionChoice& LastChoice() const { return engine_.LastChoice(); }
  double TransitionStart() const { return engine_.TransitionStart(); }
  void SyncTransitionStart(double start) { engine_.SyncStart(start); }
  bool Animating() const { return engine_.Animating(); }

  // Navigate took the page file at path.
  std::function<void(const std::string& path)> OnNavigated;
  // A navigation's page has arrived: its transition starts now (or it was cut in).
  std::function<void()> OnPageShown;
  // The transition playing has ended.
  std::function<void()> OnTransitionFinished;

 private:
  static double Now();
  void UpdateGeometry();
  void OnResult(pageview::RenderResult result);
  // Asks the first surface for the next frame; show_follows: with the commit of a frame shown
  // right after.
  void RequestFrame(bool show_follows = false);
  void NextFrame();
  // Hands what shows to every surface; damage is what changed of it.
  void Present(const pageview::Damage& damage);
  void PresentAll();
  void EndedAtOnce(bool was_animating);

  QObject receiver_;  // results of the render thread arrive through its queue
  pageview::PageViewEngine engine_;
  std::unique_ptr<pageview::RenderWorker> worker_;
  std::vector<LayerSurface*> surfaces_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  int window_width_ = 0, window_height_ = 0;
  bool visible_ = true;
};

}  // namespace brelinde::wayland

// The surfaces of a full-screen show on Wayland, one per output: the show window's on the first
// output (ArrangeShow in show/ShowLayout.h picks it), a mirror on every other that shows the same
// pages laid out for its size, with the same transitions. Outputs that come, go or change during
// the show are followed. (Not show/MirrorSet: a layer surface is tied to its output and the
// compositor gives it its size later, so nothing here is moved or placed the way MirrorHost does.)
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pageview/Frame.h"

struct wl_surface;

namespace brelinde::wayland {

class Connection;
class TLayerShowWindow;
class LayerSurface;
class SurfaceView;
struct Output;

class ShowOutputs {
 public:
  ShowOutputs(Connection& connection, TLayerShowWindow& window, SurfaceView& show_view);
  ~ShowOutputs();
  ShowOutputs(const ShowOutputs&) = delete;
  ShowOutputs& operator=(const ShowOutputs&) = delete;

  // Makes the surfaces for the outputs there are and waits until the show's has its size.
  void Start();
  // The outputs changed: surfaces are made, moved and dropped to match.
  void Arrange();

  // Where surface lies on the desktop; nullopt for a surface that is not ours.
  std::optional<pageview::Rect> PlaceOf(const wl_surface* surface) const;
  wl_surface* ShowSurface() const;
  // Counts the show's surfaces made: a surface's keyboard focus means something only while it is
  // the show's.
  uint32_t ShowSurfaceNumber() const { return show_surfaces_made_; }
  // The compositor closed the show's surface: it is about to move to another output.
  bool ShowSurfaceClosed() const;
  size_t MirrorCount() const { return mirrors_.size(); }
  // While an error box is open every surface lies below the windows, without the keyboard.
  void SetLowered(bool lowered);

  // Called with each surface made: 0 for the show's, N for mirror N (the frame log counts them).
  std::function<void(LayerSurface& surface, int mirror)> OnSurface;

 private:
  struct Mirror {
    std::unique_ptr<LayerSurface> surface;
    std::unique_ptr<SurfaceView> view;  // null while it shows the show view's frames
  };
  void ShowSurfaceSized();
  void MirrorSized(Mirror& mirror);
  void Navigated(const std::string& path);
  void Refit(SurfaceView& view, int width, int height) const;
  void PlaceView(SurfaceView& view, int width, int height) const;
  void ArrangeLater();
  void Closed(const LayerSurface& surface);

  Connection& connection_;
  TLayerShowWindow& window_;
  SurfaceView& show_view_;
  std::unique_ptr<LayerSurface> show_surface_;
  std::vector<std::unique_ptr<Mirror>> mirrors_;
  std::string last_page_;
  int show_width_ = 0, show_height_ = 0;
  bool lowered_ = false;
  bool arrange_pending_ = false;
  uint32_t show_surfaces_made_ = 0;
  // Outputs whose surface the compositor closed (disabled, not gone), with the description they
  // had then: left out until they are described anew.
  std::vector<std::pair<uint32_t, uint32_t>> closed_;
  QObject context_;  // the deferred arrangement goes with this object
};

}  // namespace brelinde::wayland

// One output's surface of the show: a layer-shell surface on the overlay layer, anchored to all
// four edges, with the keyboard to itself when asked. What it shows (black, with a frame of the
// page view at its place) goes into two shared-memory buffers in turn; each is brought up to date
// with only what changed since it was last shown, and only that is reported as damage.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pageview/Compositor.h"
#include "pageview/Frame.h"

struct wl_surface;
struct wl_buffer;
struct wl_callback;
struct zwlr_layer_surface_v1;

namespace brelinde::wayland {

class Connection;
struct Output;

class LayerSurface {
 public:
  LayerSurface(Connection& connection, const Output& output, bool keyboard);
  ~LayerSurface();
  LayerSurface(const LayerSurface&) = delete;
  LayerSurface& operator=(const LayerSurface&) = delete;

  uint32_t OutputName() const { return output_name_; }
  wl_surface* Surface() const { return surface_; }
  // The output's place on the desktop when the surface was made.
  const pageview::Rect& Place() const { return place_; }
  bool Configured() const { return configured_; }
  // The compositor has closed it (its output went away).
  bool Closed() const { return closed_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Shows frame (nullptr: black alone) with its top left corner at x, y; damage tells what
  // changed of it since the last call, in the frame's coordinates. The frame must live until the
  // next call.
  void Show(const pageview::Frame* frame, int x, int y, const pageview::Damage& damage);
  // Calls on_frame once, when the compositor would like the next frame. The request goes with
  // the next commit: at once, or with the next Show when show_follows.
  void RequestFrame(std::function<void()> on_frame, bool show_follows = false);
  // Forgets the function RequestFrame was given (its owner goes).
  void CancelFrame() { on_frame_ = nullptr; }
  // While an error box is open: below the windows, without the keyboard.
  void SetLowered(bool lowered);

  // The compositor gave the surface its size (again).
  std::function<void()> OnConfigure;
  // The surface is no longer shown (its output went away).
  std::function<void()> OnClosed;
  // Each buffer committed (the frame log counts them).
  std::function<void()> OnCommit;

 private:
  // What a buffer (or the compositor) has not yet seen, in surface coordinates; pixels as frame
  // offsets of the frame at frame_x_, frame_y_.
  struct Pending {
    bool full = true;
    std::vector<pageview::Rect> rects;
    std::vector<uint32_t> pixels;
    void Add(const pageview::Damage& damage, const pageview::Rect& at, size_t pixel_limit);
    void Clear() {
      full = false;
      rects.clear();
      pixels.clear();
    }
  };
  struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* data = nullptr;
    size_t bytes = 0;
    bool busy = false;
    Pending pending;
  };
  friend struct SurfaceListeners;

  void Configure(uint32_t serial, uint32_t width, uint32_t height);
  void Commit();
  Buffer* FreeBuffer();
  void DropBuffers();
  void Write(Buffer& b);
  void CopyRows(Buffer& b, const pageview::Rect& part);

  Connection& connection_;
  uint32_t output_name_;
  pageview::Rect place_;
  bool keyboard_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  wl_callback* frame_callback_ = nullptr;
  std::function<void()> on_frame_;
  bool want_frame_ = false;
  bool configured_ = false;
  bool closed_ = false;
  int width_ = 0, height_ = 0;
  Buffer buffers_[2];
  Pending damage_;  // for the compositor, since the last commit
  bool dirty_ = true;
  const pageview::Frame* frame_ = nullptr;
  int frame_x_ = 0, frame_y_ = 0, frame_w_ = 0, frame_h_ = 0;
};

}  // namespace brelinde::wayland

/*
 * Puts one output's layer-shell surface on screen and keeps its two shared-memory buffers current.
 * Show records the frame and its place and adds the change to three Pending records: one for the
 * compositor's damage and one per buffer, so a buffer catches up on changes made while the other
 * was shown. Commit takes a buffer the compositor has released, writes that buffer's pending
 * change into it, reports damage_ and commits; it does nothing before the first configure.
 * SurfaceListeners routes configure, close, frame-done and release events back into the surface,
 * and a release retries a commit that found no free buffer.
 */
#include "shells/wayland/LayerSurface.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "shells/wayland/Connection.h"
#include "shells/wayland/LayerShellProtocol.h"

namespace brelinde::wayland {
namespace {

// More rectangles than this are reported and kept as one that bounds them.
constexpr size_t kMaxRects = 64;
constexpr uint32_t kBlack = pageview::kOpaque;

// Reads rects[0], so rects must not be empty; callers only call it past kMaxRects. Example:
// {0,0,10,10} and {20,5,5,5} give x0=0, y0=0, x1=25, y1=10, so {0,0,25,10}.
pageview::Rect Bounds(const std::vector<pageview::Rect>& rects) {
  int x0 = rects[0].x, y0 = rects[0].y, x1 = rects[0].Right(), y1 = rects[0].Bottom();
  for (const pageview::Rect& r : rects) {
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.Right());
    y1 = std::max(y1, r.Bottom());
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Each listener is added with the LayerSurface as its data pointer, and the friend declaration
// lets these handlers reach its private state.
struct SurfaceListeners {
  static LayerSurface* Of(void* data) { return static_cast<LayerSurface*>(data); }
  static void Configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width,
                        uint32_t height) {
    Of(data)->Configure(serial, width, height);
  }
  static void Closed(void* data, zwlr_layer_surface_v1*) {
    LayerSurface* s = Of(data);
    s->closed_ = true;
    if (s->OnClosed) s->OnClosed();
  }
  static constexpr zwlr_layer_surface_v1_listener kLayer = {.configure = Configure,
                                                            .closed = Closed};

  // The callback is cleared and on_frame_ moved out before the call, so on_frame may call
  // RequestFrame and have Commit set up a new callback that is not wiped afterwards.
  static void Done(void* data, wl_callback* callback, uint32_t) {
    LayerSurface* s = Of(data);
    wl_callback_destroy(callback);
    s->frame_callback_ = nullptr;
    auto on_frame = std::move(s->on_frame_);
    s->on_frame_ = nullptr;
    if (on_frame) on_frame();
  }
  static constexpr wl_callback_listener kFrame = {.done = Done};

  // Marks the buffer matching the released wl_buffer as free for FreeBuffer.
  static void Release(void* data, wl_buffer* buffer) {
    LayerSurface* s = Of(data);
    for (auto& b : s->buffers_) {
      if (b.buffer == buffer) b.busy = false;
    }
    // A change that found both buffers with the compositor goes out now.
    if (s->dirty_) s->Commit();
  }
  static constexpr wl_buffer_listener kBuffer = {.release = Release};
};

// The commit without a buffer asks the compositor for a configure; nothing is attached until
// Configure gives a size.
LayerSurface::LayerSurface(Connection& connection, const Output& output, bool keyboard)
    : connection_(connection),
      output_name_(output.name),
      place_(output.logical),
      keyboard_(keyboard) {
  surface_ = wl_compositor_create_surface(connection.Compositor());
  layer_ = zwlr_layer_shell_v1_get_layer_surface(connection.LayerShell(), surface_, output.output,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "brelinde");
  zwlr_layer_surface_v1_add_listener(layer_, &SurfaceListeners::kLayer, this);
  zwlr_layer_surface_v1_set_anchor(
      layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Over panels too, not beside them.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, keyboard ? 1 : 0);
  wl_surface_commit(surface_);
}

// The frame callback goes first so Done cannot run against a destroyed surface; Flush sends the
// destroy requests.
LayerSurface::~LayerSurface() {
  if (frame_callback_) wl_callback_destroy(frame_callback_);
  DropBuffers();
  zwlr_layer_surface_v1_destroy(layer_);
  wl_surface_destroy(surface_);
  connection_.Flush();
}

// Once full, further damage adds nothing. Pixel offsets are kept while the total stays within
// pixel_limit; otherwise the rects are shifted by at and clipped to it, so {2,3,4,4} with at at
// 100,50 becomes {102,53,4,4}.
void LayerSurface::Pending::Add(const pageview::Damage& damage, const pageview::Rect& at,
                                size_t pixel_limit) {
  if (full) return;
  if (damage.full) {
    full = true;
    return;
  }
  if (!damage.pixels.empty() && pixels.size() + damage.pixels.size() <= pixel_limit) {
    pixels.insert(pixels.end(), damage.pixels.begin(), damage.pixels.end());
  } else {
    for (const pageview::Rect& r : damage.rects) {
      const pageview::Rect placed =
          pageview::Intersect({r.x + at.x, r.y + at.y, r.width, r.height}, at);
      if (!placed.Empty()) rects.push_back(placed);
    }
  }
  // A long list collapses to its bounding box.
  if (rects.size() > kMaxRects) rects = {Bounds(rects)};
}

void LayerSurface::Show(const pageview::Frame* frame, int x, int y,
                        const pageview::Damage& damage) {
  // A null frame counts as 0 by 0, and any change of frame, place or size makes every Pending
  // full.
  const int w = frame ? frame->width : 0, h = frame ? frame->height : 0;
  const bool moved = frame_ == nullptr || frame == nullptr || x != frame_x_ || y != frame_y_ ||
                     w != frame_w_ || h != frame_h_;
  frame_ = frame;
  frame_x_ = x, frame_y_ = y, frame_w_ = w, frame_h_ = h;
  const pageview::Rect at = pageview::Intersect({x, y, w, h}, {0, 0, width_, height_});
  // A sixteenth of the surface: 1920 by 1080 allows 129600 pixel offsets before rectangles are
  // used.
  const size_t limit = static_cast<size_t>(width_) * static_cast<size_t>(height_) / 16;
  // Both buffers get the damage too, since either may be the next one written.
  for (Pending* p : {&damage_, &buffers_[0].pending, &buffers_[1].pending}) {
    // Pixel offsets only mean something for a frame lying wholly inside the surface.
    if (moved || (at.width != w || at.height != h)) p->full = true;
    p->Add(damage, at, limit);
  }
  // Commit runs even without damage, to send a frame request waiting in want_frame_.
  if (damage_.full || !damage_.rects.empty() || !damage_.pixels.empty()) dirty_ = true;
  Commit();
}

// Replaces any earlier on_frame; with show_follows the request waits so the frame callback and the
// buffer go in one commit.
void LayerSurface::RequestFrame(std::function<void()> on_frame, bool show_follows) {
  on_frame_ = std::move(on_frame);
  want_frame_ = true;
  if (!show_follows) Commit();
}

void LayerSurface::SetLowered(bool lowered) {
  zwlr_layer_surface_v1_set_layer(
      layer_, lowered ? ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, keyboard_ && !lowered ? 1 : 0);
  wl_surface_commit(surface_);
  connection_.Flush();
}

// Acknowledges first; on a new size both buffers are dropped, being sized for the old one, and
// OnConfigure runs with width_ and height_ already updated.
void LayerSurface::Configure(uint32_t serial, uint32_t width, uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer_, serial);
  const bool resized = static_cast<int>(width) != width_ || static_cast<int>(height) != height_;
  configured_ = true;
  if (resized) {
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    DropBuffers();
    damage_.full = true;
    dirty_ = true;
    if (OnConfigure) OnConfigure();
  }
  // The acknowledgement takes effect with a commit.
  dirty_ = true;
  Commit();
}

// Prefers an existing idle buffer, else builds one in an empty slot; returns nullptr when both are
// busy or memfd_create, ftruncate or mmap fails.
LayerSurface::Buffer* LayerSurface::FreeBuffer() {
  for (Buffer& b : buffers_) {
    if (b.buffer && !b.busy) return &b;
  }
  for (Buffer& b : buffers_) {
    if (b.buffer) continue;
    // XRGB8888 takes 4 bytes a pixel, so a 1920-wide row is 7680 bytes.
    const size_t stride = static_cast<size_t>(width_) * 4;
    const size_t bytes = stride * static_cast<size_t>(height_);
    const int fd = memfd_create("brelinde-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* data = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
      data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
      ::close(fd);
      return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(connection_.Shm(), fd, static_cast<int32_t>(bytes));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width_, height_, static_cast<int32_t>(stride),
                                         WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory; the pool and fd are no longer needed, and the mapping stays
    // until DropBuffers.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(b.buffer, &SurfaceListeners::kBuffer, this);
    b.data = static_cast<uint32_t*>(data);
    b.bytes = bytes;
    b.busy = false;
    // A new buffer's contents were never written, so the first Write paints all of it.
    b.pending.full = true;
    return &b;
  }
  return nullptr;
}

void LayerSurface::DropBuffers() {
  for (Buffer& b : buffers_) {
    if (b.buffer) wl_buffer_destroy(b.buffer);
    if (b.data) munmap(b.data, b.bytes);
    // Resetting to Buffer{} leaves pending full, so a rebuilt buffer is painted whole.
    b = Buffer{};
  }
}

// Works row by row within part. Example: part {0,0,100,1} with the frame at x 10, 50 wide: columns
// 0 to 9 black, 10 to 59 from the frame, 60 to 99 black.
void LayerSurface::CopyRows(Buffer& b, const pageview::Rect& part) {
  // Black where no frame lies, the frame's pixels where it does.
  const pageview::Rect inside = pageview::Intersect(part, {frame_x_, frame_y_, frame_w_, frame_h_});
  for (int y = part.y; y < part.Bottom(); ++y) {
    uint32_t* row = b.data + static_cast<size_t>(y) * static_cast<size_t>(width_);
    if (!frame_ || inside.Empty() || y < inside.y || y >= inside.Bottom()) {
      std::fill(row + part.x, row + part.Right(), kBlack);
      continue;
    }
    std::fill(row + part.x, row + inside.x, kBlack);
    std::memcpy(row + inside.x, frame_->Row(y - frame_y_) + (inside.x - frame_x_),
                static_cast<size_t>(inside.width) * 4);
    std::fill(row + inside.Right(), row + part.Right(), kBlack);
  }
}

// Offset k is column k % frame_w_ and row k / frame_w_: with a width of 200, k 405 is column 5,
// row 2. Show made pending full unless the frame lies wholly inside, so these writes stay within
// the buffer.
void LayerSurface::Write(Buffer& b) {
  Pending& p = b.pending;
  if (p.full) {
    CopyRows(b, {0, 0, width_, height_});
  } else {
    for (const pageview::Rect& r : p.rects) CopyRows(b, r);
    if (frame_) {
      const auto fw = static_cast<uint32_t>(frame_w_);
      for (uint32_t k : p.pixels) {
        const int x = frame_x_ + static_cast<int>(k % fw), y = frame_y_ + static_cast<int>(k / fw);
        b.data[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
            frame_->pixels[k];
      }
    }
  }
  p.Clear();
}

// Does nothing before configure, at zero size, or with neither a change nor a frame request.
void LayerSurface::Commit() {
  if (!configured_ || width_ <= 0 || height_ <= 0 || !(dirty_ || want_frame_)) return;
  bool painted = false;
  if (dirty_) {
    Buffer* b = FreeBuffer();
    if (!b) return;  // both with the compositor: the next release commits
    Write(*b);
    wl_surface_attach(surface_, b->buffer, 0, 0);
    if (damage_.full) {
      wl_surface_damage_buffer(surface_, 0, 0, width_, height_);
    } else {
      std::vector<pageview::Rect> rects = damage_.rects;
      if (!damage_.pixels.empty() && frame_) {
        // The scattered pixels, reported by the rows they span.
        uint32_t lo = *std::min_element(damage_.pixels.begin(), damage_.pixels.end());
        uint32_t hi = *std::max_element(damage_.pixels.begin(), damage_.pixels.end());
        const auto fw = static_cast<uint32_t>(frame_w_);
        // Covers the frame's full width over rows lo / fw to hi / fw: with fw 100, lo 250 and hi
        // 730 that is rows 2 to 7, height 6.
        rects.push_back({frame_x_, frame_y_ + static_cast<int>(lo / fw), frame_w_,
                         static_cast<int>(hi / fw - lo / fw) + 1});
      }
      if (rects.size() > kMaxRects) rects = {Bounds(rects)};
      for (const pageview::Rect& r : rects)
        wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
    }
    damage_.Clear();
    // Busy until Release, so FreeBuffer writes the other one next.
    b->busy = true;
    dirty_ = false;
    painted = true;
  }
  // Only one frame callback is outstanding at a time; a later request is served by the one already
  // waiting.
  if (want_frame_ && !frame_callback_) {
    frame_callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_callback_, &SurfaceListeners::kFrame, this);
  }
  want_frame_ = false;
  wl_surface_commit(surface_);
  if (painted && OnCommit) OnCommit();
}

}  // namespace brelinde::wayland

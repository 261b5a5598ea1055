// The show's own connection to the Wayland compositor: the globals it uses, the outputs with their
// place on the desktop, and the seat's pointer and keyboard. Its events are read in Qt's event
// loop (Qt's wayland platform keeps a connection of its own, for the error boxes).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pageview/Frame.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_keyboard;
struct wl_output;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
class QSocketNotifier;

namespace brelinde::wayland {

struct Output {
  uint32_t name = 0;  // the registry's name of the global
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  pageview::Rect logical;     // where it lies on the desktop, in logical pixels
  bool done = false;          // its description is complete
  uint32_t descriptions = 0;  // how often it has been described (again): a change
};

// What the seat reports. Positions are surface-local.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // The pointer came over surface (enter) or moved on it.
  virtual void PointerAt(wl_surface* surface, double x, double y, bool entered) = 0;
  virtual void PointerButton(uint32_t button, bool pressed) = 0;
  virtual void PointerWheel(int steps) = 0;
  virtual void Key(bool pressed) = 0;
  virtual void KeyboardFocus(wl_surface* surface, bool entered) = 0;
};

class Connection {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names and learns its globals and outputs; nullptr
  // when there is none to reach (or it offers no surfaces in shared memory).
  static std::unique_ptr<Connection> Open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_shm* Shm() const { return shm_; }
  // Null where the compositor offers no layer-shell (GNOME, weston).
  zwlr_layer_shell_v1* LayerShell() const { return layer_shell_; }
  // The outputs whose description is complete, in the order the compositor announced them.
  std::vector<const Output*> Outputs() const;

  void SetInputSink(InputSink* sink) { sink_ = sink; }
  // Over our surfaces the pointer shows no cursor.
  void HideCursor() { hide_cursor_ = true; }

  // Reads the compositor's events in Qt's event loop from now on: on_change when outputs come,
  // go or change; on_lost once, when the connection breaks.
  void Watch(std::function<void()> on_change, std::function<void()> on_lost);
  // Sends what is queued and waits until the compositor has answered all of it. False when the
  // connection broke.
  bool Roundtrip();
  // Sends what is queued (requests go out before the loop waits again).
  void Flush();

 private:
  Connection() = default;
  friend struct Listeners;
  void OutputChanged();
  void Lost();
  void Dispatch();

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  zwlr_layer_shell_v1* layer_shell_ = nullptr;
  zxdg_output_manager_v1* xdg_outputs_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_surface* pointer_surface_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  InputSink* sink_ = nullptr;
  bool hide_cursor_ = false;
  std::vector<uint32_t> pressed_;  // keys pressed while we had the keyboard
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> on_change_, on_lost_;
  bool lost_ = false;
};

}  // namespace brelinde::wayland

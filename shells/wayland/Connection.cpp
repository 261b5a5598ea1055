/*
 * Keeps the show's own Wayland connection and turns the compositor's events into state and calls.
 * Open connects, registers the registry listener and makes two roundtrips, so the globals are
 * bound and the outputs and the seat have described themselves before Open returns. Every callback
 * in Listeners receives the Connection as its data and writes the private fields directly. An
 * output's logical rectangle comes from xdg-output where the compositor offers it, and otherwise
 * from the current mode plus side-by-side placement. Watch then reads the display's socket in Qt's
 * event loop, and any failure ends in Lost, which runs once.
 */
#include "shells/wayland/Connection.h"

#include <unistd.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shells/wayland/LayerShellProtocol.h"
#include "xdg-output-unstable-v1-client.h"

namespace brelinde::wayland {

// The protocol's callbacks, with the connection as their data.
struct Listeners {
  // Every listener here is registered with the Connection itself as data, so this cast is valid
  // for every callback.
  static Connection* Of(void* data) { return static_cast<Connection*>(data); }

  // ---- Registry ----
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
    Connection* c = Of(data);
    // The bound version is capped at what the listener tables handle: a compositor advertising
    // version 6 is bound at min(6, 4) = 4, so no event arrives that a table has no entry for.
    const auto bind = [&](const wl_interface* wanted, uint32_t most) {
      return wl_registry_bind(registry, name, wanted, std::min(version, most));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
      c->compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
      c->shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && version >= 2) {
      c->layer_shell_ = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
      c->xdg_outputs_ =
          static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
      // The manager may be announced after some outputs; those outputs get their xdg_output now,
      // and AddXdgOutput skips any output that already has one.
      for (auto& output : c->outputs_) AddXdgOutput(c, *output);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat_) {
      c->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
      wl_seat_add_listener(c->seat_, &kSeat, c);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
      auto output = std::make_unique<Output>();
      output->name = name;
      output->output = static_cast<wl_output*>(bind(&wl_output_interface, 3));
      wl_output_add_listener(output->output, &kOutput, c);
      // If the manager is not bound yet, this does nothing, and the loop above covers the output
      // once the manager arrives.
      AddXdgOutput(c, *output);
      c->outputs_.push_back(std::move(output));
    }
  }
  // Only outputs are looked up, so removing any other global is ignored. The xdg proxy goes before
  // its wl_output, and erasing frees the Output, so no later event may still refer to it.
  static void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    Connection* c = Of(data);
    auto& outputs = c->outputs_;
    const auto it = std::find_if(outputs.begin(), outputs.end(),
                                 [name](const auto& o) { return o->name == name; });
    if (it == outputs.end()) return;
    if ((*it)->xdg) zxdg_output_v1_destroy((*it)->xdg);
    wl_output_destroy((*it)->output);
    outputs.erase(it);
    c->OutputChanged();
  }
  static constexpr wl_registry_listener kRegistry = {.global = Global,
                                                     .global_remove = GlobalRemove};

  // ---- Outputs ----
  static void AddXdgOutput(Connection* c, Output& output) {
    // Returns with no manager bound yet, or when the output already has one.
    if (!c->xdg_outputs_ || output.xdg) return;
    output.xdg = zxdg_output_manager_v1_get_xdg_output(c->xdg_outputs_, output.output);
    zxdg_output_v1_add_listener(output.xdg, &kXdgOutput, c);
  }
  // Matches either proxy, because the wl_output and the xdg_output of one output both report with
  // the same data pointer.
  static Output* Find(Connection* c, const void* proxy) {
    for (auto& o : c->outputs_) {
      if (static_cast<const void*>(o->output) == proxy || static_cast<const void*>(o->xdg) == proxy)
        return o.get();
    }
    return nullptr;
  }
  static void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                       const char*, int32_t) {}
  static void Mode(void* data, wl_output* proxy, uint32_t flags, int32_t width, int32_t height,
                   int32_t) {
    // Without xdg-output only the current mode tells the size.
    Output* o = Find(Of(data), proxy);
    // With xdg-output, the logical size comes from LogicalSize and mode pixels must not overwrite
    // it; modes other than the current one say nothing about the present size.
    if (!o || o->xdg || !(flags & WL_OUTPUT_MODE_CURRENT)) return;
    o->logical.width = width;
    o->logical.height = height;
  }
  static void OutputDone(void* data, wl_output* proxy) {
    Connection* c = Of(data);
    Output* o = Find(c, proxy);
    if (!o) return;
    // Each output that completes is put to the right of every other completed output. Example: if
    // the only other completed output reports Right() of 1920, this one gets x 1920; y stays where
    // it was.
    if (!c->xdg_outputs_) {
      // Without xdg-output no output tells its place: side by side, none hides another.
      o->logical.x = 0;
      for (const auto& other : c->outputs_) {
        if (other.get() != o && other->done)
          o->logical.x = std::max(o->logical.x, other->logical.Right());
      }
    }
    o->done = true;
    // A second description of the same output raises this count, so whoever watches on_change can
    // tell a changed output from one already seen.
    ++o->descriptions;
    c->OutputChanged();
  }
  static void Scale(void*, wl_output*, int32_t) {}
  static constexpr wl_output_listener kOutput = {
      .geometry = Geometry,
      .mode = Mode,
      .done = OutputDone,
      .scale = Scale,
      .name = nullptr,  // events of versions we do not bind
      .description = nullptr};

  // xdg-output's position overrides any side-by-side placement.
  static void LogicalPosition(void* data, zxdg_output_v1* proxy, int32_t x, int32_t y) {
    if (Output* o = Find(Of(data), proxy)) {
      o->logical.x = x;
      o->logical.y = y;
    }
  }
  static void LogicalSize(void* data, zxdg_output_v1* proxy, int32_t width, int32_t height) {
    if (Output* o = Find(Of(data), proxy)) {
      o->logical.width = width;
      o->logical.height = height;
    }
  }
  static void XdgDone(void* data, zxdg_output_v1* proxy) {
    // Only before version 3; from then on wl_output.done ends a description.
    Connection* c = Of(data);
    // Marks the description complete just as OutputDone does, including the change notice.
    if (Output* o = Find(c, proxy)) {
      o->done = true;
      ++o->descriptions;
      c->OutputChanged();
    }
  }
  static void XdgName(void*, zxdg_output_v1*, const char*) {}
  static constexpr zxdg_output_v1_listener kXdgOutput = {.logical_position = LogicalPosition,
                                                         .logical_size = LogicalSize,
                                                         .done = XdgDone,
                                                         .name = XdgName,
                                                         .description = XdgName};

  // ---- Seat ----
  static void Capabilities(void* data, wl_seat* seat, uint32_t caps) {
    Connection* c = Of(data);
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && !c->pointer_) {
      c->pointer_ = wl_seat_get_pointer(seat);
      wl_pointer_add_listener(c->pointer_, &kPointer, c);
    } else if (!pointer && c->pointer_) {
      wl_pointer_release(c->pointer_);
      c->pointer_ = nullptr;
    }
    if (keyboard && !c->keyboard_) {
      c->keyboard_ = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(c->keyboard_, &kKeyboard, c);
    } else if (!keyboard && c->keyboard_) {
      wl_keyboard_release(c->keyboard_);
      c->keyboard_ = nullptr;
    }
  }
  static void SeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat = {.capabilities = Capabilities, .name = SeatName};

  // ---- Pointer ----
  static void Enter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    Connection* c = Of(data);
    // Motion carries no surface, so the entered surface is kept for it.
    c->pointer_surface_ = surface;
    // Setting no cursor surface with the enter serial hides the cursor over the surface just
    // entered.
    if (c->hide_cursor_) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    // The surface can be null when the client has already destroyed it, so nothing is reported
    // then.
    if (c->sink_ && surface)
      c->sink_->PointerAt(surface, wl_fixed_to_double(x), wl_fixed_to_double(y), true);
  }
  static void Leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    // With no surface recorded, Motion drops any movement until the next Enter.
    Of(data)->pointer_surface_ = nullptr;
  }
  static void Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Connection* c = Of(data);
    if (c->sink_ && c->pointer_surface_)
      c->sink_->PointerAt(c->pointer_surface_, wl_fixed_to_double(x), wl_fixed_to_double(y), false);
  }
  static void Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    Connection* c = Of(data);
    // The raw button code goes through unchanged; the sink maps it.
    if (c->sink_) c->sink_->PointerButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
  }
  static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, uint32_t) {}
  static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
  static void AxisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    Connection* c = Of(data);
    // Only the vertical wheel is passed on, with its sign reversed: a discrete step of 1 becomes
    // PointerWheel(-1).
    if (c->sink_ && axis == WL_POINTER_AXIS_VERTICAL_SCROLL) c->sink_->PointerWheel(-discrete);
  }
  static constexpr wl_pointer_listener kPointer = {.enter = Enter,
                                                   .leave = Leave,
                                                   .motion = Motion,
                                                   .button = Button,
                                                   .axis = Axis,
                                                   .frame = Frame,
                                                   .axis_source = AxisSource,
                                                   .axis_stop = AxisStop,
                                                   .axis_discrete = AxisDiscrete,
                                                   .axis_value120 = nullptr};

  // ---- Keyboard ----
  static void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { ::close(fd); }
  static void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    // Keys held as the keyboard arrives were pressed for someone else.
    Connection* c = Of(data);
    // Clearing here and on leave means only presses seen while the keyboard is ours can later be
    // matched by a release.
    c->pressed_.clear();
    if (c->sink_ && surface) c->sink_->KeyboardFocus(surface, true);
  }
  static void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
    Connection* c = Of(data);
    c->pressed_.clear();
    if (c->sink_ && surface) c->sink_->KeyboardFocus(surface, false);
  }
  static void KeyEvent(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    Connection* c = Of(data);
    auto& pressed = c->pressed_;
    // Each key is recorded at most once, so an autorepeat or a duplicate press adds no second
    // entry but is still forwarded.
    const auto it = std::find(pressed.begin(), pressed.end(), key);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
      // A key already held down when the show began has its release dropped, because its press
      // never reached this list.
      if (it == pressed.end()) pressed.push_back(key);
      if (c->sink_) c->sink_->Key(true);
    } else if (it != pressed.end()) {
      // The release of a key pressed before the show is nobody's input here.
      pressed.erase(it);
      if (c->sink_) c->sink_->Key(false);
    }
  }
  static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
  static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
  static constexpr wl_keyboard_listener kKeyboard = {.keymap = Keymap,
                                                     .enter = KeyboardEnter,
                                                     .leave = KeyboardLeave,
                                                     .key = KeyEvent,
                                                     .modifiers = Modifiers,
                                                     .repeat_info = RepeatInfo};
};

std::unique_ptr<Connection> Connection::Open() {
  // The constructor is private, so Open is the only way to get a Connection; an early nullptr
  // return lets the unique_ptr run the destructor on the half-built connection.
  std::unique_ptr<Connection> c(new Connection());
  c->display_ = wl_display_connect(nullptr);
  if (!c->display_) return nullptr;
  c->registry_ = wl_display_get_registry(c->display_);
  wl_registry_add_listener(c->registry_, &Listeners::kRegistry, c.get());
  // The globals, then what the outputs and the seat say of themselves.
  if (!c->Roundtrip() || !c->Roundtrip() || !c->compositor_ || !c->shm_) return nullptr;
  return c;
}

Connection::~Connection() {
  // The notifier goes first, so that no activation reaches Dispatch while the proxies and the
  // display are torn down.
  notifier_.reset();
  // Without a display, none of the proxies below was ever created.
  if (!display_) return;
  for (auto& o : outputs_) {
    if (o->xdg) zxdg_output_v1_destroy(o->xdg);
    wl_output_destroy(o->output);
  }
  if (pointer_) wl_pointer_destroy(pointer_);
  if (keyboard_) wl_keyboard_destroy(keyboard_);
  if (seat_) wl_seat_destroy(seat_);
  if (xdg_outputs_) zxdg_output_manager_v1_destroy(xdg_outputs_);
  if (layer_shell_) zwlr_layer_shell_v1_destroy(layer_shell_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

std::vector<const Output*> Connection::Outputs() const {
  std::vector<const Output*> done;
  for (const auto& o : outputs_) {
    // Outputs whose description is incomplete or whose size is still empty are left out; the order
    // stays that of outputs_.
    if (o->done && !o->logical.Empty()) done.push_back(o.get());
  }
  return done;
}

void Connection::OutputChanged() {
  // During Open's roundtrips no callback has been set by Watch yet, so output events seen there
  // notify no one.
  if (on_change_) on_change_();
}

// wl_display_roundtrip returns -1 on a broken connection, and a connection already marked lost is
// never used again.
bool Connection::Roundtrip() { return !lost_ && wl_display_roundtrip(display_) >= 0; }

void Connection::Flush() {
  // EAGAIN means the socket buffer is full: the rest stays queued and goes out on a later flush,
  // so it is not counted as a loss.
  if (!lost_ && wl_display_flush(display_) < 0 && errno != EAGAIN) Lost();
}

void Connection::Watch(std::function<void()> on_change, std::function<void()> on_lost) {
  on_change_ = std::move(on_change);
  on_lost_ = std::move(on_lost);
  notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
  // Every activation of the notifier reads and dispatches through Dispatch, so events are handled
  // only in Qt's loop.
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
  // What the handlers asked for goes out before the loop sleeps.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   notifier_.get(), [this] {
                     // Events that another read has already queued, such as Roundtrip's, would
                     // trigger no socket activation, so they are dispatched here; the notifier is
                     // the context, which disconnects this lambda when the notifier is destroyed.
                     if (!lost_ && wl_display_dispatch_pending(display_) < 0) Lost();
                     Flush();
                   });
}

void Connection::Dispatch() {
  if (lost_) return;
  // prepare_read returns nonzero when events are already queued; the read is then skipped and the
  // queued events are dispatched below.
  if (wl_display_prepare_read(display_) == 0 && wl_display_read_events(display_) < 0) {
    Lost();
    return;
  }
  if (wl_display_dispatch_pending(display_) < 0) {
    Lost();
    return;
  }
  Flush();
}

void Connection::Lost() {
  if (lost_) return;
  lost_ = true;
  // Disabling the notifier stops repeated activations on a dead socket.
  if (notifier_) notifier_->setEnabled(false);
  // The lost_ flag above makes this callback run at most once.
  if (on_lost_) on_lost_();
}

}  // namespace brelinde::wayland

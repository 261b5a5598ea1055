// The full-screen show on a Wayland desktop, as one mode of the program.
#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace brelinde::wayland {

// Whether the show is for Wayland: WAYLAND_DISPLAY is set, unless BRELINDE_PLATFORM=x11 asks for
// the X server that DISPLAY names.
bool WaylandWanted();

// What the toolkit's shell, which picks this show, lends it: its application object (the event
// loop), its error boxes, and its own show for a compositor without layer-shell.
struct ToolkitShell {
  std::function<void()> start_show;
  // The application object, when there is none yet; the show keeps it until it ends.
  std::function<std::shared_ptr<void>()> make_application;
  // The error box over the show; returns when it is answered or closed.
  std::function<void(const std::exception&)> show_error;
  // Closes every error box that is open, for an end that waits for no one.
  std::function<void()> close_error_boxes;
};

// Runs the full-screen show on the Wayland desktop: one layer-shell surface per output, or, where
// the compositor offers no layer-shell, the toolkit's show through its Wayland platform, after one
// line on stderr. A second show on the same desktop returns at once. False, after one line on
// stderr, when no Wayland compositor can be reached: the X11 show comes next.
bool StartWaylandShow(const ToolkitShell& toolkit);

}  // namespace brelinde::wayland

// The full-screen show on a Wayland desktop, as one mode of the program.
#pragma once

#include <functional>

namespace brelinde::wayland {

// Whether the show is for Wayland: WAYLAND_DISPLAY is set, unless BRELINDE_PLATFORM=x11 asks for
// the X server that DISPLAY names.
bool WaylandWanted();

// Runs the full-screen show on the Wayland desktop: one layer-shell surface per output, or, where
// the compositor offers no layer-shell, the toolkit's show (start_toolkit_show) in full-screen
// windows through its Wayland platform, after one line on stderr. A second show on the same
// desktop returns at once. False, after one line on stderr, when no Wayland compositor can be
// reached: the X11 show comes next.
bool StartWaylandShow(const std::function<void()>& start_toolkit_show);

}  // namespace brelinde::wayland

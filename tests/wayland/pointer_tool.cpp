// A mouse for a wlroots compositor, through its virtual-pointer protocol: plugged in at the start
// and kept, as a user's is (a device that comes and goes takes the seat's pointer with it). Reads
// one command a line from stdin: "move DX DY", "to X Y WxH" (in a layout of that size), "click";
// answers "ok" on stdout once the compositor has taken it.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

wl_seat* g_seat = nullptr;
zwlr_virtual_pointer_manager_v1* g_manager = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) {
    g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistry = {.global = Global, .global_remove = GlobalRemove};

// Runs one command line; false when it makes no sense.
bool Run(zwlr_virtual_pointer_v1* pointer, const std::string& line) {
  char what[16] = {};
  int a = 0, b = 0;
  unsigned width = 0, height = 0;
  if (std::sscanf(line.c_str(), "move %d %d", &a, &b) == 2) {
    zwlr_virtual_pointer_v1_motion(pointer, 0, wl_fixed_from_int(a), wl_fixed_from_int(b));
  } else if (std::sscanf(line.c_str(), "to %d %d %ux%u", &a, &b, &width, &height) == 4) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer, 0, static_cast<uint32_t>(a),
                                            static_cast<uint32_t>(b), width, height);
  } else if (std::sscanf(line.c_str(), "%15s", what) == 1 && std::string(what) == "click") {
    zwlr_virtual_pointer_v1_button(pointer, 0, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, 0, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  } else {
    return false;
  }
  zwlr_virtual_pointer_v1_frame(pointer);
  return true;
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "pointer_tool: no compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!g_manager) {
    std::fprintf(stderr, "pointer_tool: no virtual-pointer protocol\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
  wl_display_roundtrip(display);
  std::printf("ok\n");
  std::fflush(stdout);
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    const bool ok = Run(pointer, line);
    if (wl_display_roundtrip(display) < 0) return 1;
    std::printf(ok ? "ok\n" : "usage: move DX DY | to X Y WxH | click\n");
    std::fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}

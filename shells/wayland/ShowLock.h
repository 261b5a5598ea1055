// One show per desktop: an idle daemon that fires twice must not stack overlays (the second on
// top would take all the input). The lock is a file in XDG_RUNTIME_DIR named after the Wayland
// display, held with flock for the show's life; the kernel lets go of it when the process ends,
// however it ends.
#pragma once

#include <string>

namespace brelinde::wayland {

class ShowLock {
 public:
  ShowLock() = default;
  ~ShowLock();
  ShowLock(const ShowLock&) = delete;
  ShowLock& operator=(const ShowLock&) = delete;

  // True when this process now holds the lock of the desktop WAYLAND_DISPLAY names (or there is
  // no runtime folder to keep one in); false when another show holds it.
  bool Take();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace brelinde::wayland

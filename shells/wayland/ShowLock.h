// One show per desktop: an idle daemon that fires twice must not stack overlays (the second on
// top would take all the input). The lock is a file beside the Wayland display's socket, held
// with flock for the show's life; the kernel lets go of it when the process ends, however it ends.
#pragma once

#include <string>

namespace brelinde::wayland {

class ShowLock {
 public:
  ShowLock() = default;
  ~ShowLock();
  ShowLock(const ShowLock&) = delete;
  ShowLock& operator=(const ShowLock&) = delete;

  enum class Outcome {
    kHeld,       // this process holds the lock of the desktop now
    kByAnother,  // another show holds it
    kNone,       // no lock to be had (no private folder beside the socket): the show runs anyway
  };
  // Takes the lock of the desktop that WAYLAND_DISPLAY names: its socket is WAYLAND_DISPLAY as a
  // path, or that name (wayland-0 when unset) in XDG_RUNTIME_DIR. The socket's folder must be
  // writable by its owner only, so that no one else can place or hold the file.
  Outcome Take();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace brelinde::wayland

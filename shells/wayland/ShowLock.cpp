#include "shells/wayland/ShowLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace brelinde::wayland {

bool ShowLock::Take() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!runtime || runtime[0] != '/') return true;
  std::string name = display && *display ? display : "wayland-0";
  std::replace(name.begin(), name.end(), '/', '_');
  path_ = std::string(runtime) + "/brelinde-show-" + name + ".lock";
  // The file goes with the show that held it: one that was removed after we opened it is
  // locked in vain, so the lock is taken again on the file that is there now.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;  // no lock to be had: the show runs all the same
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      return !held;
    }
    struct stat opened {
    }, there{};
    if (::fstat(fd, &opened) == 0 && ::stat(path_.c_str(), &there) == 0 &&
        opened.st_dev == there.st_dev && opened.st_ino == there.st_ino) {
      fd_ = fd;
      return true;
    }
    ::close(fd);
  }
  return true;
}

ShowLock::~ShowLock() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace brelinde::wayland

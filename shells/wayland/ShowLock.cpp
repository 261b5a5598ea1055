#include "shells/wayland/ShowLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace brelinde::wayland {
namespace {

// The display's socket as libwayland finds it; empty when a name has no runtime folder.
std::string SocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  std::string name = display && *display ? display : "wayland-0";
  if (name[0] == '/') return name;
  if (!runtime || runtime[0] != '/') return {};
  return std::string(runtime) + "/" + name;
}

// A folder where another user could put or hold the lock file would let them stop every show.
bool PrivateFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

ShowLock::Outcome ShowLock::Take() {
  const std::string socket = SocketPath();
  const size_t slash = socket.rfind('/');
  if (slash == std::string::npos) return Outcome::kNone;
  const std::string folder = slash == 0 ? "/" : socket.substr(0, slash);
  if (!PrivateFolder(folder)) return Outcome::kNone;
  path_ = socket.substr(0, slash + 1) + "brelinde-show-" + socket.substr(slash + 1) + ".lock";
  // The file goes with the show that held it: one that was removed after we opened it is
  // locked in vain, so the lock is taken again on the file that is there now.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) break;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(fd);
      if (held) return Outcome::kByAnother;
      break;
    }
    struct stat opened {
    }, there{};
    if (::fstat(fd, &opened) == 0 && ::stat(path_.c_str(), &there) == 0 &&
        opened.st_dev == there.st_dev && opened.st_ino == there.st_ino) {
      fd_ = fd;
      return Outcome::kHeld;
    }
    ::close(fd);
  }
  path_.clear();
  return Outcome::kNone;
}

ShowLock::~ShowLock() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace brelinde::wayland

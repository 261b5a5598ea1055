#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Errors.h"

namespace brelinde {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

[[noreturn]] void ThrowCreate(const std::string& path, int err) {
  throw EFCreateError(Format(msg::kFileCreateError, {path, std::strerror(err)}));
}

// 0 when all of bytes went to fd, else the errno of the write that failed.
int WriteAll(int fd, std::span<const std::byte> bytes) {
  const std::byte* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// Writes bytes to a new private file beside path and renames it over path once whole (the file,
// then the rename, synced to the disk when asked): a write that fails, a full disk say, leaves
// path as it was and no partial file. A link at path is refused; the rename replaces a name,
// never writes through one.
void WriteThroughPrivateFile(const std::string& path, std::span<const std::byte> bytes, bool sync) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ThrowCreate(path, ELOOP);
  std::string part = path + ".XXXXXX";
  const int fd = ::mkostemp(part.data(), O_CLOEXEC);
  if (fd < 0) ThrowCreate(path, errno);
  int err = WriteAll(fd, bytes);
  if (err == 0 && sync && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(part.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(part.c_str());
    ThrowCreate(path, err);
  }
  if (!sync) return;
  // The rename itself reaches the disk with the folder.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

void WriteWholeFile(const std::string& path, std::span<const std::byte> bytes) {
  WriteThroughPrivateFile(path, bytes, false);
}

void WriteWholeFile(const std::string& path, std::string_view text) {
  WriteWholeFile(path, std::as_bytes(std::span(text.data(), text.size())));
}

std::string ReadWholeFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    throw EInOutError(Format(msg::kFileReadError, {path, std::strerror(errno)}));
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(Format(msg::kFileReadError, {path, std::strerror(errno)}));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string ReadUserFile(const std::string& path, uint64_t max_bytes) {
  const auto fail = [&](std::string_view why) {
    return EInOutError(Format(msg::kFileReadError, {path, why}));
  };
  // Without waiting: opening a FIFO for reading would wait for a writer for ever.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) throw fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw fail(std::strerror(errno));
  // What was opened counts, not what the name was when the folder was listed.
  if (!S_ISREG(st.st_mode)) throw fail(msg::kNotAPlainFile);
  const auto too_large = [&](uint64_t size) {
    return fail(Format(msg::kFileTooLarge, std::to_string(size)));
  };
  if (static_cast<uint64_t>(st.st_size) > max_bytes) throw too_large(st.st_size);
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail(std::strerror(errno));
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the limit all the same.
    if (out.size() + static_cast<size_t>(n) > max_bytes) throw too_large(out.size() + n);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderReadable(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  errno = 0;
  const bool read = ::readdir(dir) != nullptr || errno == 0;
  ::closedir(dir);
  return read;
}

void ReplaceFileAtomically(const std::string& path, std::string_view text) {
  WriteThroughPrivateFile(path, std::as_bytes(std::span(text.data(), text.size())), true);
}

bool CreateFolders(const std::string& folder, std::string* why) {
  size_t pos = 0;
  while (pos <= folder.size()) {
    size_t next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    const std::string part = folder.substr(0, next);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (why) *why = part + ": " + std::strerror(errno);
      return false;
    }
    pos = next + 1;
  }
  struct stat st {};
  const int err = ::stat(folder.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (err != 0 && why) *why = folder + ": " + std::strerror(err);
  return err == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

std::optional<std::vector<FolderItem>> ReadFolderItems(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::vector<FolderItem> items;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderItem item;
    item.name = std::string(name);
    struct stat st {};
    // fstatat follows a link, so a link to a folder is walked as a folder (once: by its inode).
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0) {
      item.kind = S_ISDIR(st.st_mode)   ? FolderItem::Kind::kFolder
                  : S_ISREG(st.st_mode) ? FolderItem::Kind::kFile
                                        : FolderItem::Kind::kOther;
      item.device = static_cast<uint64_t>(st.st_dev);
      item.inode = static_cast<uint64_t>(st.st_ino);
    }
    items.push_back(std::move(item));
    errno = 0;
  }
  const bool failed = errno != 0;
  ::closedir(dir);
  if (failed) return std::nullopt;
  return items;
}

std::optional<std::pair<uint64_t, uint64_t>> FolderIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::pair{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsOwnRegularFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace brelinde

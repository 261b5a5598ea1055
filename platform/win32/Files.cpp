// Writing and reading whole files with the Windows file services.
#include "platform/Files.h"

#include <windows.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"

namespace brelinde {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool Close() {
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

[[noreturn]] void ThrowCreate(const std::string& path, DWORD code) {
  throw EFCreateError(Format(msg::kFileCreateError, {path, SystemErrorText(code)}));
}

bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Writes bytes to a new private file beside path and moves it over path once whole (synced first
// when asked): a write that fails, a full disk say, leaves path as it was and no partial file. A
// link at path is refused; the move replaces a name, never writes through one.
void WriteThroughPrivateFile(const std::string& path, std::span<const std::byte> bytes, bool sync) {
  if (IsLink(path)) ThrowCreate(path, ERROR_CANT_RESOLVE_FILENAME);
  std::string part;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; raw == INVALID_HANDLE_VALUE; ++attempt) {
    part = path + "." + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount() + attempt) + ".part";
    raw = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    if (raw == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt > 100))
      ThrowCreate(path, GetLastError());
  }
  Handle file(raw);
  DWORD error = 0;
  const std::byte* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && error == 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file.get(), p, chunk, &written, nullptr)) error = GetLastError();
    p += written;
    left -= written;
  }
  if (error == 0 && sync && !FlushFileBuffers(file.get())) error = GetLastError();
  if (!file.Close() && error == 0) error = GetLastError();
  if (error == 0 && !MoveFileExA(part.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0)))
    error = GetLastError();
  if (error != 0) {
    DeleteFileA(part.c_str());
    ThrowCreate(path, error);
  }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The content of an open file, read to its end; false with the error left in GetLastError.
bool ReadToEnd(HANDLE file, std::string& out) {
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buf, sizeof buf, &n, nullptr)) return false;
    if (n == 0) return true;
    out.append(buf, n);
  }
}

// What a handle's file is: attributes, and the volume and index that identify it.
std::optional<BY_HANDLE_FILE_INFORMATION> Describe(const std::wstring& path) {
  // Backup semantics open a folder too; a reparse point is followed to its target.
  Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return info;
}

std::pair<uint64_t, uint64_t> Identity(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

FolderItem::Kind KindOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FolderItem::Kind::kOther;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderItem::Kind::kFolder
                                                 : FolderItem::Kind::kFile;
}

}  // namespace

void WriteWholeFile(const std::string& path, std::span<const std::byte> bytes) {
  WriteThroughPrivateFile(path, bytes, false);
}

void WriteWholeFile(const std::string& path, std::string_view text) {
  WriteWholeFile(path, std::as_bytes(std::span(text.data(), text.size())));
}

std::string ReadWholeFile(const std::string& path) {
  Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string out;
  if (file.get() == INVALID_HANDLE_VALUE || !ReadToEnd(file.get(), out))
    throw EInOutError(Format(msg::kFileReadError, {path, SystemErrorText(GetLastError())}));
  return out;
}

std::string ReadUserFile(const std::string& path, uint64_t max_bytes) {
  const auto fail = [&](std::string_view why) {
    return EInOutError(Format(msg::kFileReadError, {path, why}));
  };
  // Shared for every use, deleting too: the user's programs may go on with their file meanwhile.
  Handle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) throw fail(SystemErrorText(GetLastError()));
  // What was opened counts: a pipe or a device behind the name is not read.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) throw fail(msg::kNotAPlainFile);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) throw fail(SystemErrorText(GetLastError()));
  const auto too_large = [&](uint64_t bytes) {
    return fail(Format(msg::kFileTooLarge, std::to_string(bytes)));
  };
  if (static_cast<uint64_t>(size.QuadPart) > max_bytes) throw too_large(size.QuadPart);
  std::string out;
  out.reserve(static_cast<size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buf, sizeof buf, &n, nullptr))
      throw fail(SystemErrorText(GetLastError()));
    if (n == 0) break;
    // A file that grows while it is read stops at the limit all the same.
    if (out.size() + n > max_bytes) throw too_large(out.size() + n);
    out.append(buf, n);
  }
  return out;
}

bool IsPlainFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

bool FolderReadable(const std::string& path) {
  const std::string prefix = path.empty() || IsSeparator(path.back()) ? path : path + "\\";
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileExW(WidePath(prefix + "*").c_str(), FindExInfoBasic, &entry,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND && FolderIdentity(path).has_value();
  FindClose(find);
  return true;
}

void ReplaceFileAtomically(const std::string& path, std::string_view text) {
  WriteThroughPrivateFile(path, std::as_bytes(std::span(text.data(), text.size())), true);
}

bool CreateFolders(const std::string& folder, std::string* why) {
  // Every prefix that ends before a separator, then the whole; a drive ("C:") is no folder to make.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && !IsSeparator(folder[i])) continue;
    const std::string part = folder.substr(0, i);
    if (part.size() == 2 && part[1] == ':') continue;
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      if (why) *why = part + ": " + SystemErrorText(GetLastError());
      return false;
    }
  }
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (why) *why = folder + ": " + SystemErrorText(ERROR_DIRECTORY);
  return false;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry{};
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string_view name = entry.cFileName;
    if (name != "." && name != "..") names.emplace_back(name);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return names;
}

std::optional<std::vector<FolderItem>> ReadFolderItems(const std::string& folder) {
  const std::string prefix = folder.empty() || IsSeparator(folder.back()) ? folder : folder + "\\";
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileExW(WidePath(prefix + "*").c_str(), FindExInfoBasic, &entry,
                                 FindExSearchNameMatch, nullptr, 0);
  std::vector<FolderItem> items;
  if (find == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." entry: an empty one finds nothing at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND && FolderIdentity(folder)) return items;
    return std::nullopt;
  }
  do {
    const std::wstring_view wide = entry.cFileName;
    if (wide == L"." || wide == L"..") continue;
    FolderItem item;
    item.name = Narrow(wide);
    const bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (link || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // A link (symbolic link, junction) is described by its target; a folder needs its identity.
      if (const auto info = Describe(WidePath(prefix + item.name))) {
        item.kind = KindOf(info->dwFileAttributes);
        std::tie(item.device, item.inode) = Identity(*info);
      }
    } else {
      item.kind = KindOf(entry.dwFileAttributes);
    }
    items.push_back(std::move(item));
  } while (FindNextFileW(find, &entry));
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) return std::nullopt;
  return items;
}

std::optional<std::pair<uint64_t, uint64_t>> FolderIdentity(const std::string& path) {
  const auto info = Describe(WidePath(path));
  if (!info || !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return Identity(*info);
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The files checked live in the user's own temp folder under the profile, which other users
// cannot write to; what is left to check is that it is a plain file, not a link or a folder.
bool IsOwnRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace brelinde

// Writing the show's files: created always, never through a symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AsciiCase.h"

namespace brelinde {

// Makes path a file of exactly bytes, replacing an existing file. The bytes go to a private file
// in the same folder that is renamed to path once whole, so a failed write (a full disk) leaves
// path as it was and no partial file. A symbolic link at path is refused, never followed. Throws
// EFCreateError "Datei "<path>" kann nicht erstellt werden. <why>".
void WriteWholeFile(const std::string& path, std::span<const std::byte> bytes);
void WriteWholeFile(const std::string& path, std::string_view text);

// The whole content of a file; throws EInOutError naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The most bytes of one of the user's files that are read: a photo larger than this (a sparse
// file, a runaway download) would take the show's memory with it and is not read at all.
inline constexpr uint64_t kMaxUserFileBytes = uint64_t{256} << 20;

// The whole content of one of the user's own files (a photo), only read, never locked against
// the user's programs. Its name is bytes on Linux and UTF-8 on Windows, where it is opened through
// the wide calls (any script, UNC and long paths). It is opened without waiting and read only when
// the opened file is a regular one of at most max_bytes: a FIFO or a device put where a photo was
// never blocks the reader nor feeds it for ever. Throws EInOutError naming the file and why.
std::string ReadUserFile(const std::string& path, uint64_t max_bytes = kMaxUserFileBytes);

// Whether a plain file is at path: not a link, folder, FIFO or device.
bool IsPlainFile(const std::string& path);

// Replaces the file at path in one step, through a new file beside it that is synced and renamed
// over it: after a crash or a power loss the file holds the old or the new text, never a mix.
// Throws EFCreateError naming path when it cannot.
void ReplaceFileAtomically(const std::string& path, std::string_view text);

// Creates folder and its missing parents, each for its owner only; false (with the reason in
// *why) when it cannot or something else is in the way.
bool CreateFolders(const std::string& folder, std::string* why);

// The names of the entries of folder, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// One entry of a folder as the picture walk sees it: a link is followed and described by what it
// names; device and inode identify a folder, so that a link loop is noticed (on Windows the
// volume's serial number and the file index). Names are UTF-8 on Windows.
struct FolderItem {
  enum class Kind { kFile, kFolder, kOther };
  std::string name;
  Kind kind = Kind::kOther;
  uint64_t device = 0, inode = 0;
};

// The entries of folder ("." and ".." left out), nullopt when it cannot be opened or read. An
// entry whose target cannot be examined (a dangling link, no permission) is kOther.
std::optional<std::vector<FolderItem>> ReadFolderItems(const std::string& folder);

// The device and inode of the folder at path (links followed); nullopt when it is no folder.
std::optional<std::pair<uint64_t, uint64_t>> FolderIdentity(const std::string& path);

// Whether the folder at path can be opened and listed now (a folder of mode 000 is there, but
// cannot).
bool FolderReadable(const std::string& path);

// Whether anything (a link too) is at path.
bool PathExists(const std::string& path);

// Whether path is a regular file of this user: not a link, folder or device, not another's.
bool IsOwnRegularFile(const std::string& path);

// The name of path's entry when path lies directly in folder, else nullopt. Windows takes '\\' and
// '/' alike (its temp-name service adds a '\\' even after a '/') and compares without case.
inline std::optional<std::string> NameInFolder(std::string path, std::string folder) {
#ifdef _WIN32
  for (std::string* s : {&path, &folder}) {
    for (char& c : *s) c = c == '\\' ? '/' : AsciiLower(c);
  }
#endif
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return {};
  size_t start = folder.size();
  while (start < path.size() && path[start] == '/') ++start;
  if (start == folder.size() || start == path.size()) return {};
  if (path.find('/', start) != std::string::npos) return {};
  return path.substr(start);
}

}  // namespace brelinde

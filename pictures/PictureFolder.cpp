/*
 * Decides by name alone which folder entries are photos and which are left out, turns a stored
 * folder text into a path, and walks a folder tree for photos. The walk passes each listed entry
 * through IsSkippedName and PhotoFormatOfName and keeps a set of folder identities, so no folder
 * is listed twice. Sub-folders wait on a stack, and each folder's photos are reported before any
 * of its sub-folders is read.
 */
#include "pictures/PictureFolder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Files.h"

namespace brelinde {
namespace {

constexpr std::array<std::string_view, 4> kJpegExtensions = {"jpg", "jpeg", "jpe", "jfif"};
constexpr std::array<std::string_view, 10> kOtherExtensions = {
    "png", "gif", "bmp", "tif", "tiff", "webp", "heic", "heif", "avif", "hif"};
// Folders of thumbnails, metadata and deleted files: their pictures are copies or not meant.
constexpr std::array<std::string_view, 7> kSkippedFolders = {
    "@eadir",   "__macosx", "$recycle.bin", "system volume information",
    "#recycle", "@recycle", "#snapshot"};

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool EndsWithSeparator(std::string_view path) {
  return path.ends_with('\\') || path.ends_with('/');
}
#else
constexpr char kSeparator = '/';
bool EndsWithSeparator(std::string_view path) { return path.ends_with('/'); }
#endif

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

PhotoFormat PhotoFormatOfName(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A name whose only dot leads it, such as ".jpg", has no extension; a name ending in a dot gets
  // an empty one that matches nothing, and "a.tar.gz" is judged by "gz".
  if (dot == std::string_view::npos || dot == 0) return PhotoFormat::kNone;
  const std::string ext = AsciiLower(name.substr(dot + 1));
  if (std::ranges::find(kJpegExtensions, ext) != kJpegExtensions.end()) return PhotoFormat::kJpeg;
  if (std::ranges::find(kOtherExtensions, ext) != kOtherExtensions.end())
    return PhotoFormat::kOther;
  return PhotoFormat::kNone;
}

bool IsSkippedName(std::string_view name) {
  if (name.empty() || name.front() == '.') return true;
  return std::ranges::find(kSkippedFolders, AsciiLower(name)) != kSkippedFolders.end();
}

std::string ExpandFolderPath(std::string_view text, std::string_view home,
                             const std::function<const char*(const char*)>& get_variable) {
  std::string out;
  size_t i = 0;
  // Only a tilde alone or before '/' means home: "~bob/x" stays as written.
  if (!text.empty() && text.front() == '~' && (text.size() == 1 || text[1] == '/')) {
    out = std::string(home);
    i = 1;
  }
  while (i < text.size()) {
    const char c = text[i];
    if (c != '$' || i + 1 == text.size()) {
      out += c;
      ++i;
      continue;
    }
    size_t start = i + 1, end = start;
    const bool braced = text[start] == '{';
    if (braced) {
      end = text.find('}', start + 1);
      // With no closing brace the '$' is copied, and the '{' follows as plain text on the next
      // pass.
      if (end == std::string_view::npos) {
        out += c;
        ++i;
        continue;
      }
      ++start;
    } else {
      // A name starts with a letter or '_': "$5" is text.
      if (text[start] < '0' || text[start] > '9') {
        while (end < text.size() && IsNameChar(text[end])) ++end;
      }
    }
    // No name was read ("${}", "$5", "$-"): the '$' alone is copied and the rest is scanned again
    // as text.
    if (end == start) {
      out += c;
      ++i;
      continue;
    }
    const std::string name(text.substr(start, end - start));
    // An unset variable adds nothing, but its name is still consumed: "$X/a" with X unset gives
    // "/a".
    if (const char* value = get_variable(name.c_str())) out += value;
    i = braced ? end + 1 : end;
  }
  return out;
}

bool WalkPictureFolder(const std::string& root, const std::function<void(std::string)>& found,
                       const std::atomic<bool>& stop) {
  const auto root_id = FolderIdentity(root);
  if (!root_id) return false;
  std::set<std::pair<uint64_t, uint64_t>> seen = {*root_id};
  std::vector<std::string> pending = {root};
  bool root_read = false;
  while (!pending.empty() && !stop) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    const auto items = ReadFolderItems(folder);
    if (!items) {
      // Only a failure on the root itself makes the walk fail; a later unreadable sub-folder is
      // passed over.
      if (folder == root && !root_read) return false;
      continue;
    }
    root_read = true;
    // A root that already ends in a separator, such as "/", is not given a second one.
    const std::string prefix = EndsWithSeparator(folder) ? folder : folder + kSeparator;
    std::vector<std::string> sub_folders;
    for (const FolderItem& item : *items) {
      if (stop) break;
      if (IsSkippedName(item.name)) continue;
      if (item.kind == FolderItem::Kind::kFolder) {
        // Only the first sighting of a device and inode pair queues the folder; the root's pair is
        // seeded, so a link back to it is never followed, and folders skipped by name are never
        // marked.
        if (seen.insert({item.device, item.inode}).second)
          sub_folders.push_back(prefix + item.name);
      } else if (item.kind == FolderItem::Kind::kFile &&
                 PhotoFormatOfName(item.name) != PhotoFormat::kNone) {
        found(prefix + item.name);
      }
    }
    // Reversed onto the stack, so sub-folders are walked in the order the folder listed them.
    pending.insert(pending.end(), sub_folders.rbegin(), sub_folders.rend());
  }
  return true;
}

}  // namespace brelinde

// The user's picture folder: how its path is written in the settings, which of its entries are
// photos, and the walk that finds them. Names are bytes: nothing here decodes or escapes them.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace brelinde {

// The formats a photo may have, by its name's extension (ASCII, any case).
enum class PhotoFormat { kNone, kJpeg, kOther };
PhotoFormat PhotoFormatOfName(std::string_view name);

// Whether the walk leaves an entry of this name out: hidden names (a leading '.') and the
// thumbnail, metadata and recycle folders that NAS boxes, macOS and Windows leave beside photos.
bool IsSkippedName(std::string_view name);

// A stored folder text made a path: a leading "~" or "~/" becomes home, and $NAME or ${NAME} the
// variable's value (empty when unset). A "$" not followed by a name stays as it is.
std::string ExpandFolderPath(std::string_view text, std::string_view home,
                             const std::function<const char*(const char*)>& get_variable);

// Walks root and its sub-folders depth first, calling found(path) for every photo file whose
// name says a format we read. A folder reached twice (by a link, a loop) is walked once; an entry
// that cannot be read is passed over. Stops early when stop becomes true. False when root itself
// cannot be read as a folder.
bool WalkPictureFolder(const std::string& root, const std::function<void(std::string)>& found,
                       const std::atomic<bool>& stop);

}  // namespace brelinde

// The picture folder walk as the tests look at it: the photos found, as paths below the root.
#pragma once

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "pictures/PictureFolder.h"

namespace brelinde::test_support {

// The photos the walk finds under root, as paths below it, sorted; *read says whether root
// itself could be read as a folder.
inline std::vector<std::string> WalkedPhotos(const std::string& root, bool* read = nullptr) {
  std::vector<std::string> found;
  const std::atomic<bool> stop{false};
  const bool ok = WalkPictureFolder(
      root, [&](const std::string& path) { found.push_back(path.substr(root.size())); }, stop);
  if (read) *read = ok;
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace brelinde::test_support

/*
 * Indexes a block of NUL-ended names by where each starts, reads names back as views into the
 * block, searches a sorted prefix and appends. The views point into block_, so a push_back or
 * clear can move what they show.
 */
#include "show/PathList.h"

#include <utility>

namespace brelinde {

PathList::PathList(std::string block) : block_(std::move(block)) {
  for (size_t start = 0; start < block_.size();) {
    starts_.push_back(start);
    const size_t end = block_.find('\0', start);
    // The block "a\0bc" gives starts 0 and 2, and a NUL is added so the last name ends like the
    // others.
    if (end == std::string::npos) {
      block_.push_back('\0');  // the last name, unended
      break;
    }
    start = end + 1;
  }
}

std::string_view PathList::operator[](size_t i) const {
  const size_t start = starts_.at(i);
  // The end is the next start less its NUL, or the block's last NUL. For "a\0bc\0" and i of 1, the
  // end is 5-1=4, giving substr(2,2), which is "bc".
  const size_t end = i + 1 < starts_.size() ? starts_[i + 1] - 1 : block_.size() - 1;
  return std::string_view(block_).substr(start, end - start);
}

// count must not exceed size(), or operator[] throws out_of_range through starts_.at.
size_t PathList::LowerBound(std::string_view path, size_t count) const {
  size_t low = 0, high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if ((*this)[middle] < path) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

void PathList::push_back(std::string_view path) {
  starts_.push_back(block_.size());
  block_.append(path).push_back('\0');
}

void PathList::clear() {
  // Given back, not kept: the next walk may be of a much smaller folder.
  std::string().swap(block_);
  std::vector<size_t>().swap(starts_);
}

}  // namespace brelinde

// The paths of a picture folder's photos, numbered in the order they came: one block of names,
// each ended by a NUL (the catalogue's stored form), and where each starts. A folder of 100,000
// photos costs its names' bytes and a number each, not a string object and an allocation each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brelinde {

class PathList {
 public:
  PathList() = default;
  // Takes a block as the catalogue stores it (every name ended by its NUL, none empty).
  explicit PathList(std::string block);

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  std::string_view operator[](size_t i) const;
  size_t bytes() const { return block_.size(); }  // the block's, NULs included
  // Where path is, or would go, among the first count names, which are sorted.
  size_t LowerBound(std::string_view path, size_t count) const;
  void push_back(std::string_view path);
  void clear();

 private:
  std::string block_;
  std::vector<size_t> starts_;
};

}  // namespace brelinde

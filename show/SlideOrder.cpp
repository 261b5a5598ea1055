#include "show/SlideOrder.h"

#include <algorithm>
#include <utility>

#include "platform/Random.h"

namespace brelinde {

void ShuffleStrings(std::vector<std::string>& list) {
  Randomize();
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    const auto a = static_cast<size_t>(Random(static_cast<int32_t>(list.size())));
    const auto b = static_cast<size_t>(Random(static_cast<int32_t>(list.size())));
    std::string old_b = list[b];
    std::string old_a = list[a];
    list[b] = std::move(old_a);
    list[a] = std::move(old_b);
  }
}

}  // namespace brelinde

namespace brelinde {

PhotoRound::PhotoRound(uint32_t seed) : random_(seed) {}

void PhotoRound::Add(size_t photo) {
  all_.push_back(photo);
  to_come_.push_back(photo);
  // Swapped with a random one still to come: a uniform place without moving the others.
  std::uniform_int_distribution<size_t> place(0, to_come_.size() - 1);
  std::swap(to_come_.back(), to_come_[place(random_)]);
}

void PhotoRound::Drop(size_t photo) {
  std::erase(all_, photo);
  std::erase(to_come_, photo);
}

std::optional<size_t> PhotoRound::Next() {
  if (to_come_.empty()) {
    if (all_.empty()) return std::nullopt;
    to_come_ = all_;
    std::shuffle(to_come_.begin(), to_come_.end(), random_);
  }
  const size_t next = to_come_.back();
  to_come_.pop_back();
  return next;
}

void PhotoRound::Restore(size_t count, std::vector<size_t> to_come) {
  all_.resize(count);
  for (size_t i = 0; i < count; ++i) all_[i] = i;
  to_come_ = std::move(to_come);
}

void PhotoRound::DropAll(const std::vector<bool>& dropped) {
  const auto gone = [&](size_t photo) { return photo < dropped.size() && dropped[photo]; };
  std::erase_if(all_, gone);
  std::erase_if(to_come_, gone);
}

void PhotoRound::Clear() {
  all_.clear();
  to_come_.clear();
}

}  // namespace brelinde

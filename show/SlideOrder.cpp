/*
 * Mixes orders in two ways. ShuffleStrings reseeds the process-wide generator and swaps random
 * pairs in place. PhotoRound keeps every photo number in all_ and the current round's remaining
 * numbers in to_come_, drawing from the back. Drop only flags a number. Compact later removes
 * flagged numbers from both lists, before a round is refilled, before DropAll and before Renumber.
 */
#include "show/SlideOrder.h"

#include <algorithm>
#include <utility>

#include "platform/Random.h"

namespace brelinde {

void ShuffleStrings(std::vector<std::string>& list) {
  Randomize();
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    // a and b may be equal; that exchange leaves the list as it was.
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
  // to_come_ [5, 2] plus 9 gives [5, 2, 9]; if place is 0 it becomes [9, 2, 5], and 5 is drawn
  // next.
  std::swap(to_come_.back(), to_come_[place(random_)]);
}

void PhotoRound::Drop(size_t photo) {
  // A repeated drop returns here, so dropped_count_ counts each photo once and Count() stays
  // right.
  if (Dropped(photo)) return;
  if (dropped_.size() <= photo) dropped_.resize(photo + 1);
  dropped_[photo] = true;
  ++dropped_count_;
}

std::optional<size_t> PhotoRound::Next() {
  while (!to_come_.empty() && Dropped(to_come_.back())) to_come_.pop_back();
  if (to_come_.empty()) {
    // Compacting first keeps dropped photos out of the refill; the round is reshuffled with the
    // class's own generator.
    Compact();
    if (all_.empty()) return std::nullopt;
    to_come_ = all_;
    std::shuffle(to_come_.begin(), to_come_.end(), random_);
  }
  const size_t next = to_come_.back();
  to_come_.pop_back();
  return next;
}

// to_come is taken as given, not checked against count; earlier drop flags are forgotten.
void PhotoRound::Restore(size_t count, std::vector<size_t> to_come) {
  all_.resize(count);
  for (size_t i = 0; i < count; ++i) all_[i] = i;
  to_come_ = std::move(to_come);
  dropped_.clear();
  dropped_count_ = 0;
}

void PhotoRound::DropAll(const std::vector<bool>& dropped) {
  // The pending flags are applied first because they refer to the same numbers as dropped.
  Compact();
  const auto gone = [&](size_t photo) { return photo < dropped.size() && dropped[photo]; };
  std::erase_if(all_, gone);
  std::erase_if(to_come_, gone);
}

void PhotoRound::Renumber(const std::vector<uint32_t>& number) {
  Compact();
  const auto renumber = [&](std::vector<size_t>& photos) {
    std::vector<size_t> kept;
    kept.reserve(photos.size());
    for (const size_t photo : photos) {
      // Numbers past the table's end go as well. Example: number {2, kGone, 0} turns [0, 1, 2]
      // into [2, 0].
      if (photo < number.size() && number[photo] != kGone) kept.push_back(number[photo]);
    }
    photos = std::move(kept);
  };
  renumber(all_);
  renumber(to_come_);
}

std::vector<size_t> PhotoRound::ToCome() const {
  std::vector<size_t> photos;
  photos.reserve(to_come_.size());
  for (const size_t photo : to_come_) {
    // Filtered here rather than compacted, so the call stays const.
    if (!Dropped(photo)) photos.push_back(photo);
  }
  return photos;
}

void PhotoRound::Clear() {
  all_.clear();
  to_come_.clear();
  dropped_.clear();
  dropped_count_ = 0;
}

void PhotoRound::Compact() {
  if (dropped_count_ == 0) return;
  std::erase_if(all_, [&](size_t photo) { return Dropped(photo); });
  std::erase_if(to_come_, [&](size_t photo) { return Dropped(photo); });
  dropped_.clear();
  dropped_count_ = 0;
}

}  // namespace brelinde

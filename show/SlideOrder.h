// Mixing the slide order, and the order of a picture folder's photos.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brelinde {

// Reseeds from the clock, then makes as many random exchanges as the list has entries.
// (Not a uniform permutation; the show has always mixed this way.)
void ShuffleStrings(std::vector<std::string>& list);

}  // namespace brelinde

namespace brelinde {

// The order of the photos of a picture folder, by their numbers: every photo once per round, in
// a shuffled order, none again before every usable one found has come. A photo found while a
// round runs joins it at a random place among those still to come. Its own generator: the folder's
// worker draws from it while the show's thread draws from the process-wide one.
class PhotoRound {
 public:
  explicit PhotoRound(uint32_t seed);

  void Add(size_t photo);
  // A photo of the round that cannot be shown: never drawn again. Constant time: a folder of
  // 100,000 files that are no photos drops each of them.
  void Drop(size_t photo);
  // The next photo; a new round when this one has run out; nullopt when there is none at all.
  std::optional<size_t> Next();
  // Photos 0 to count - 1, of which the round still has to_come to show (the next at the back).
  void Restore(size_t count, std::vector<size_t> to_come);
  // Drops every photo whose flag is set, in one pass.
  void DropAll(const std::vector<bool>& dropped);
  // The photos renumbered: photo p becomes number[p]; one numbered kGone leaves the round.
  static constexpr auto kGone = static_cast<uint32_t>(-1);
  void Renumber(const std::vector<uint32_t>& number);
  // The photos this round still has to show, the next at the back.
  std::vector<size_t> ToCome() const;
  // Forgets every photo (the folder is walked anew).
  void Clear();
  size_t Count() const { return all_.size() - std::min(dropped_count_, all_.size()); }

 private:
  bool Dropped(size_t photo) const { return photo < dropped_.size() && dropped_[photo]; }
  // all_ and to_come_ without the dropped photos.
  void Compact();

  std::mt19937 random_;
  std::vector<size_t> all_;
  std::vector<size_t> to_come_;  // the next at the back
  std::vector<bool> dropped_;    // by photo; still listed in all_ and to_come_ until compacted
  size_t dropped_count_ = 0;
};

}  // namespace brelinde

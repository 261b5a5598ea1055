// Mixing the slide order, and the order of a picture folder's photos.
#pragma once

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
  // A photo that cannot be shown: never drawn again.
  void Drop(size_t photo);
  // The next photo; a new round when this one has run out; nullopt when there is none at all.
  std::optional<size_t> Next();
  // Photos 0 to count - 1, of which the round still has to_come to show (the next at the back).
  void Restore(size_t count, std::vector<size_t> to_come);
  // Drops every photo whose flag is set, in one pass.
  void DropAll(const std::vector<bool>& dropped);
  const std::vector<size_t>& ToCome() const { return to_come_; }
  // Forgets every photo (the folder is walked anew).
  void Clear();
  size_t Count() const { return all_.size(); }

 private:
  std::mt19937 random_;
  std::vector<size_t> all_;
  std::vector<size_t> to_come_;  // the next at the back
};

}  // namespace brelinde

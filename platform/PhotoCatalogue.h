// What a show found in a picture folder and how far its round came, kept for the next show in the
// user's cache folder, so that a large folder starts at once and goes on with the photos not yet
// reached. A cache: whatever cannot be read or written is simply not there, and a reader checks
// what it loads (the walk of the folder runs all the same and corrects it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelinde {

struct PhotoCatalogue {
  // The paths in the folder, sorted bytewise, each ended by a NUL: one block, as stored, so that a
  // folder of 100,000 photos costs no second set of strings when it is saved.
  std::string photos;
  std::vector<uint32_t> to_come;  // numbers of photos in photos, the next at the back
};

// How both systems' files store a catalogue: photos as they are, to_come as 32-bit numbers,
// little-endian. The catalogue of those two blocks, nullopt when they fail its checks (a photo
// empty, out of order or twice, a block not ended by its NUL; a number out of range or twice).
std::optional<PhotoCatalogue> CatalogueFromStored(std::string_view photos,
                                                  std::string_view to_come);
std::string StoredToCome(const std::vector<uint32_t>& to_come);

// The catalogue stored for the folder root; nullopt when none is, or it cannot be read or fails
// its checks (numbers out of range or twice, photos out of order or twice).
std::optional<PhotoCatalogue> LoadPhotoCatalogue(const std::string& root);

// Replaces the catalogue of root; false when it cannot be written.
bool SavePhotoCatalogue(const std::string& root, const PhotoCatalogue& catalogue);

}  // namespace brelinde

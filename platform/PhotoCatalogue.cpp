/*
 * Checks and converts the two stored blocks of a photo catalogue. CatalogueFromStored accepts a
 * NUL-ended, strictly ascending block of paths and a list of little-endian 32-bit photo numbers
 * before it builds a PhotoCatalogue. StoredToCome writes those numbers back in the same byte
 * order.
 */
#include "platform/PhotoCatalogue.h"

namespace brelinde {

std::optional<PhotoCatalogue> CatalogueFromStored(std::string_view photos,
                                                  std::string_view to_come) {
  // A non-empty block must end in NUL, so every find below returns a real end; an empty block
  // holds zero photos.
  if (!photos.empty() && photos.back() != '\0') return std::nullopt;
  size_t count = 0;
  std::string_view last;
  for (size_t start = 0; start < photos.size(); ++count) {
    const size_t end = photos.find('\0', start);
    const std::string_view photo = photos.substr(start, end - start);
    // Strict order: an equal neighbour is a duplicate and fails as well.
    if (photo.empty() || (count > 0 && !(last < photo))) return std::nullopt;
    last = photo;
    start = end + 1;
  }
  if (to_come.size() % 4 != 0) return std::nullopt;
  PhotoCatalogue catalogue;
  catalogue.photos = std::string(photos);
  catalogue.to_come.reserve(to_come.size() / 4);
  std::vector<bool> seen(count);
  for (size_t i = 0; i < to_come.size(); i += 4) {
    uint32_t n = 0;
    // Little-endian: the bytes 02 01 00 00 read as 0x0102 = 258.
    for (int b = 3; b >= 0; --b) n = n << 8 | static_cast<uint8_t>(to_come[i + b]);
    if (n >= count || seen[n]) return std::nullopt;
    seen[n] = true;
    catalogue.to_come.push_back(n);
  }
  return catalogue;
}

std::string StoredToCome(const std::vector<uint32_t>& to_come) {
  std::string bytes;
  bytes.reserve(to_come.size() * 4);
  for (const uint32_t n : to_come) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>(n >> (8 * b) & 0xFF));
  }
  return bytes;
}

}  // namespace brelinde

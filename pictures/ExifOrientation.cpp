/*
 * Finds the EXIF orientation of a JPEG by walking the segments before the first scan to the APP1
 * segment that starts with the Exif signature, then reading the TIFF header and its first IFD.
 * Reader reads 16- and 32-bit values in the byte order the TIFF header names and returns nothing
 * for a read past the data, so each step bails out to 1 instead of reading out of bounds.
 */
#include "pictures/ExifOrientation.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace brelinde {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr size_t kEntrySize = 12;

class Reader {
 public:
  Reader(std::span<const std::byte> data, bool big_endian) : data_(data), big_(big_endian) {}

  std::optional<uint16_t> U16(size_t at) const {
    // Testing at > size first keeps size - at from wrapping; a read starting at the last byte
    // fails too.
    if (at > data_.size() || data_.size() - at < 2) return std::nullopt;
    const auto a = static_cast<uint16_t>(data_[at]), b = static_cast<uint16_t>(data_[at + 1]);
    return static_cast<uint16_t>(big_ ? (a << 8 | b) : (b << 8 | a));
  }
  std::optional<uint32_t> U32(size_t at) const {
    // Built from two 16-bit reads: for MM the high half comes first, so bytes 00 00 00 08 give 8.
    const auto hi = U16(big_ ? at : at + 2), lo = U16(big_ ? at + 2 : at);
    if (!hi || !lo) return std::nullopt;
    return static_cast<uint32_t>(*hi) << 16 | *lo;
  }

 private:
  std::span<const std::byte> data_;
  bool big_;
};

// The orientation in a TIFF structure (the body of an Exif segment), 1 when there is none.
int TiffOrientation(std::span<const std::byte> tiff) {
  if (tiff.size() < 8) return 1;
  const auto order = std::string_view(reinterpret_cast<const char*>(tiff.data()), 2);
  if (order != "II" && order != "MM") return 1;
  const Reader r(tiff, order == "MM");
  if (r.U16(2) != 42) return 1;
  const auto ifd = r.U32(4);
  // The IFD offset counts from the start of the TIFF data, the byte after the Exif signature.
  const auto count = ifd ? r.U16(*ifd) : std::nullopt;
  if (!count) return 1;
  for (size_t i = 0; i < *count; ++i) {
    const size_t entry = *ifd + 2 + i * kEntrySize;
    const auto tag = r.U16(entry);
    if (!tag) return 1;  // the table runs past the segment
    if (*tag != kOrientationTag) continue;
    // An entry holds tag, type, count and value at offsets 0, 2, 4 and 8; only one SHORT is taken.
    if (r.U16(entry + 2) != kShortType || r.U32(entry + 4) != 1u) return 1;
    const auto value = r.U16(entry + 8);
    return value && *value >= 1 && *value <= 8 ? *value : 1;
  }
  return 1;
}

}  // namespace

int ReadExifOrientation(std::span<const std::byte> jpeg) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(jpeg[i]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return 1;
  size_t at = 2;
  // Each segment before the first scan: FF, its marker, a length that counts itself.
  while (at + 4 <= jpeg.size()) {
    if (byte(at) != 0xFF) return 1;
    const uint8_t marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return 1;  // scan or end: no Exif before it
    const size_t length = static_cast<size_t>(byte(at + 2)) << 8 | byte(at + 3);
    // The length counts its own two bytes and must fit in what follows the marker: length 16 gives
    // a 14-byte body and the next segment 18 bytes on.
    if (length < 2 || length > jpeg.size() - at - 2) return 1;
    const auto body = jpeg.subspan(at + 4, length - 2);
    constexpr std::string_view kExif("Exif\0\0", 6);
    if (marker == 0xE1 && body.size() >= kExif.size() &&
        std::string_view(reinterpret_cast<const char*>(body.data()), kExif.size()) == kExif) {
      return TiffOrientation(body.subspan(kExif.size()));
    }
    at += 2 + length;
  }
  return 1;
}

}  // namespace brelinde

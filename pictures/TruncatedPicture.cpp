#include "pictures/TruncatedPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace brelinde {
namespace {

uint32_t Le(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Moves at past a chain of sub-blocks (a length byte, that many bytes, up to a length 0).
bool SkipSubBlocks(std::string_view b, size_t& at) {
  for (;;) {
    if (at >= b.size()) return false;
    const size_t length = static_cast<uint8_t>(b[at++]);
    if (length == 0) return true;
    at += length;
  }
}

bool GifTruncated(std::string_view b) {
  size_t at = 13;  // header and logical screen descriptor
  if (b.size() < at) return true;
  const auto table = [](uint8_t packed) {
    return (packed & 0x80) ? 3 * (size_t{2} << (packed & 7)) : 0;
  };
  at += table(static_cast<uint8_t>(b[10]));
  for (;;) {
    if (at >= b.size()) return true;
    switch (static_cast<uint8_t>(b[at++])) {
      case 0x21:  // an extension: its label, then sub-blocks
        ++at;
        if (!SkipSubBlocks(b, at)) return true;
        break;
      case 0x2C:  // the first picture: its descriptor, colours, code size and data
        if (at + 9 > b.size()) return true;
        at += 9 + table(static_cast<uint8_t>(b[at + 8]));
        ++at;
        return !SkipSubBlocks(b, at);
      default:  // the trailer before any picture, or a block unknown: the decoder decides
        return false;
    }
  }
}

// An RLE stream runs to its end-of-bitmap mark within the file.
bool RleComplete(std::string_view b, size_t at, bool four_bits) {
  while (at + 2 <= b.size()) {
    const uint8_t count = static_cast<uint8_t>(b[at]), code = static_cast<uint8_t>(b[at + 1]);
    at += 2;
    if (count > 0) continue;  // a run
    if (code == 0) continue;  // end of a row
    if (code == 1) return true;
    if (code == 2) {  // a move
      at += 2;
      continue;
    }
    const size_t bytes = four_bits ? (code + 1u) / 2 : code;  // pixels as they are
    at += bytes + (bytes & 1);
  }
  return false;
}

bool BmpTruncated(std::string_view b) {
  if (b.size() < 18) return true;
  const uint32_t offset = Le(b, 10, 4), header = Le(b, 14, 4);
  if (b.size() < 14 + size_t{header}) return true;
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  if (header == 12) {
    width = Le(b, 18, 2), height = Le(b, 20, 2), bits = Le(b, 24, 2);
  } else if (header >= 40) {
    width = static_cast<int32_t>(Le(b, 18, 4));
    height = std::llabs(static_cast<int32_t>(Le(b, 22, 4)));
    bits = Le(b, 28, 2), compression = Le(b, 30, 4);
  } else {
    return false;
  }
  switch (compression) {
    case 0:  // plain rows, each padded to 4 bytes
    case 3:  // the same, with bit masks
    case 6: {
      const int64_t stride = (width * bits + 31) / 32 * 4;
      return width > 0 && b.size() < offset + static_cast<uint64_t>(stride * height);
    }
    case 1:
      return !RleComplete(b, offset, false);
    case 2:
      return !RleComplete(b, offset, true);
    default:
      return false;
  }
}

}  // namespace

bool IsTruncatedPicture(std::string_view file) {
  if (file.starts_with("GIF8")) return GifTruncated(file);
  if (file.starts_with("BM")) return BmpTruncated(file);
  return false;
}

}  // namespace brelinde

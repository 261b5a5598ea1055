// The EXIF orientation of a JPEG file: how the camera held the picture. Our own reader, bounded by
// the data given: it reads only the markers before the first scan and one IFD, and any value it
// cannot trust means "as stored".
#pragma once

#include <cstddef>
#include <span>

namespace brelinde {

// 1 to 8 as EXIF numbers them (1 as stored, 3 turned half round, 6 and 8 on their side, the even
// ones mirrored); 1 when the file carries none or a broken one.
int ReadExifOrientation(std::span<const std::byte> jpeg);

// Whether an orientation swaps width and height (5 to 8).
constexpr bool OrientationSwapsAxes(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

}  // namespace brelinde

// Whether a GIF or a BMP file ends before its picture does. Their readers draw what they got and
// fill the rest (black, or the last colour) without a word, where the other formats' readers
// fail; a copy cut short by a full card or a broken download is found here instead.
#pragma once

#include <string_view>

namespace brelinde {

// True for a GIF whose first picture's data, or a BMP whose pixels, the file does not hold to the
// end. Any other file, and a GIF or BMP whose header is beyond these checks (a BMP holding a JPEG,
// say), is left to its decoder: false.
bool IsTruncatedPicture(std::string_view file);

}  // namespace brelinde

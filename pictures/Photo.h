// A photo of the user's folder made ready for the show's picture file: read (only read), decoded
// at the smallest DCT scale that still fills the screen, turned upright once, shrunk to fit the
// screen, and encoded as the JPEG the page view reads. Everything here runs off the user-interface
// thread; the user's file never reaches a page, only this copy in the show's temp file does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pictures/JpegDecode.h"

namespace brelinde {

// The most pixels one photo's decode may produce: a picture that would need more even at the
// smallest scale a decoder offers is skipped, never attempted.
inline constexpr int64_t kPhotoPixelBudget = int64_t{40} << 20;

// How long one photo's decode may take: longer than the slide it is for would stall the show.
inline constexpr std::chrono::seconds kPhotoDecodeTime{10};

// The decoder of every format but JPEG, given by the shell (the core knows no image library).
// It gets the file's bytes (path names it, for its extension) and returns the picture upright
// (its own orientation applied exactly once) in BGRX32, scaled on decode to no more than needed
// to fill fit_width x fit_height, within kPhotoPixelBudget; it throws an Exception naming why it
// cannot.
using PhotoDecoder = std::function<DecodedImage(std::string_view bytes, const std::string& path,
                                                int fit_width, int fit_height)>;
void SetPhotoDecoder(PhotoDecoder decoder);

// The photo at path, upright, no larger than fit_width x fit_height (never enlarged), BGRX32.
// The file is read only when it is a regular one within kMaxUserFileBytes; a GIF or BMP cut
// short is refused; a JPEG keeps to budget (the decoders of the other formats cannot be stopped
// on the way and keep to kPhotoPixelBudget). Throws an Exception naming why it cannot be shown.
DecodedImage DecodePhoto(const std::string& path, int fit_width, int fit_height,
                         const DecodeBudget& budget = {});

// The image turned to stand upright from EXIF orientation 1 to 8 (BGRX32).
DecodedImage OrientImage(const DecodedImage& image, int orientation);

// The image averaged down to fit within max_width x max_height, its aspect kept; an image that
// fits already is returned as it is.
DecodedImage ShrinkToFit(DecodedImage image, int max_width, int max_height);

// Rows of 32-bit pixels as a library hands them out, in either byte order, not copied.
struct PixelRows {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  size_t stride = 0;
  bool rgbx = false;  // bytes R,G,B,X per pixel; else B,G,R,X
};
// The pixels fitted within max_width x max_height as ShrinkToFit fits an image, in BGRX32, in one
// pass: a decoder's whole-size output needs no BGRX copy of its own first.
DecodedImage FitPixels(const PixelRows& rows, int max_width, int max_height);

// A BGRX32 image as a baseline JPEG file.
std::string EncodeJpeg(const DecodedImage& image);

}  // namespace brelinde

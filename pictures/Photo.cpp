/*
 * Decodes photo files to BGRX pixels fitted into a box, turns them upright, and shrinks them with
 * a box filter; it also encodes pixels back to JPEG. JPEG files go through libjpeg, with the DCT
 * scale chosen from the upright target size. They are turned upright before they are shrunk. Other
 * formats go to the decoder given to SetPhotoDecoder, which is copied under a mutex so that
 * decoding runs without the lock. Encoding catches libjpeg's errors with setjmp and longjmp, and
 * keeps its changing state in a struct outside that frame.
 */
#include "pictures/Photo.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <cstdlib>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "pictures/ExifOrientation.h"
#include "pictures/PictureFolder.h"
#include "pictures/TruncatedPicture.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace brelinde {
namespace {

constexpr int kEncodeQuality = 92;

std::mutex g_decoder_lock;
PhotoDecoder g_decoder;

struct Size {
  int width = 0, height = 0;
};

// The size of a width x height picture fitted into the box, aspect kept, never enlarged.
Size Fitted(int width, int height, int box_width, int box_height) {
  // A box side <= 0 means no fit at all. Example: 4000 x 3000 into 800 x 800 gives scale 0.2, so
  // 800 x 600.
  if (box_width <= 0 || box_height <= 0 || (width <= box_width && height <= box_height))
    return {width, height};
  const double scale =
      std::min(static_cast<double>(box_width) / width, static_cast<double>(box_height) / height);
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

[[noreturn]] void TooLarge(int64_t width, int64_t height) {
  throw EJPEG(Format(msg::kPhotoTooLarge, {std::to_string(width), std::to_string(height)}));
}

DecodedImage DecodeJpegPhoto(const std::string& bytes, int fit_width, int fit_height,
                             const DecodeBudget& budget) {
  const auto data = std::as_bytes(std::span(bytes.data(), bytes.size()));
  const JpegSize stored = ReadJpegSize(data);
  const int orientation = ReadExifOrientation(data);
  const bool swap = OrientationSwapsAxes(orientation);
  // The fit is worked out on the upright picture, but DCT scaling applies to the stored one. So
  // the bounds are swapped back: orientation 6, stored 4000 x 3000, box 800 x 800 gives target 600
  // x 800, and the minimum 800 x 600 as stored.
  const int upright_w = swap ? stored.height : stored.width;
  const int upright_h = swap ? stored.width : stored.height;
  const Size target = Fitted(upright_w, upright_h, fit_width, fit_height);
  const int min_w = swap ? target.height : target.width;
  const int min_h = swap ? target.width : target.height;
  const int n = DctScaleEighths(stored.width, stored.height, min_w, min_h);
  // Mirrors libjpeg's ceil(size * n / 8) so that an oversized output is refused before any
  // decoding. The error reports the stored size.
  const int64_t out_w = (int64_t{stored.width} * n + 7) / 8;
  const int64_t out_h = (int64_t{stored.height} * n + 7) / 8;
  if (out_w * out_h > kPhotoPixelBudget) TooLarge(stored.width, stored.height);
  DecodedImage image = DecodeJpeg(data, PixelFormat::BGRX32, min_w, min_h, budget);
  // Shrinking comes after orienting because the target is in upright terms.
  image = OrientImage(image, orientation);
  return ShrinkToFit(std::move(image), target.width, target.height);
}

struct EncodeTrap {
  jpeg_error_mgr mgr;  // first member: libjpeg hands &mgr back to the handler
  std::jmp_buf jump;
};

[[noreturn]] void EncodeFailed(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<EncodeTrap*>(cinfo->err)->jump, 1);
}

// What libjpeg's jump may leave changed lives outside the frame of the setjmp.
struct EncodeState {
  jpeg_compress_struct c{};
  EncodeTrap trap{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Returns false when libjpeg jumps back here. Everything the calls change lives in s, not in
// locals of this frame.
bool Compress(EncodeState& s, const DecodedImage& image) {
  if (setjmp(s.trap.jump) != 0) return false;
  jpeg_create_compress(&s.c);
  jpeg_mem_dest(&s.c, &s.buffer, &s.size);
  s.c.image_width = static_cast<JDIMENSION>(image.width);
  s.c.image_height = static_cast<JDIMENSION>(image.height);
  // The rows are read as four bytes each in B, G, R, X order, so the image must be BGRX32.
  s.c.input_components = 4;
  s.c.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&s.c);
  jpeg_set_quality(&s.c, kEncodeQuality, TRUE);
  jpeg_start_compress(&s.c, TRUE);
  while (s.c.next_scanline < s.c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() +
                                        static_cast<size_t>(s.c.next_scanline) * image.stride);
    jpeg_write_scanlines(&s.c, &row, 1);
  }
  jpeg_finish_compress(&s.c);
  return true;
}

// Each output pixel the average of the source pixels its area covers: no aliasing when shrinking
// by any factor. B and R are the source's byte offsets of blue and red.
template <int B, int R>
DecodedImage BoxFilter(const PixelRows& rows, int max_width, int max_height) {
  const Size target = Fitted(rows.width, rows.height, max_width, max_height);
  DecodedImage out;
  out.width = target.width;
  out.height = target.height;
  out.stride = out.width * 4;
  out.pixels.resize(static_cast<size_t>(out.stride) * static_cast<size_t>(out.height));
  // Where each output column's area starts, worked out once and not per pixel.
  std::vector<int> x_start(static_cast<size_t>(out.width) + 1);
  for (int ox = 0; ox <= out.width; ++ox) {
    // x_start[ox] = floor(ox * W / w). Example: W = 10, w = 4 gives 0, 2, 5, 7, 10, so the columns
    // are 2, 3, 2 and 3 pixels wide and every source column is used once.
    x_start[static_cast<size_t>(ox)] = static_cast<int>(int64_t{ox} * rows.width / out.width);
  }
  for (int oy = 0; oy < out.height; ++oy) {
    const int y0 = static_cast<int>(int64_t{oy} * rows.height / out.height);
    // The max guarantees at least one source row, so n below is never 0.
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{oy + 1} * rows.height / out.height));
    uint8_t* dst = out.pixels.data() + static_cast<size_t>(oy) * out.stride;
    for (int ox = 0; ox < out.width; ++ox) {
      const int x0 = x_start[static_cast<size_t>(ox)];
      const int x1 = std::max(x0 + 1, x_start[static_cast<size_t>(ox) + 1]);
      uint32_t b = 0, g = 0, r = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p =
            rows.pixels + static_cast<size_t>(y) * rows.stride + static_cast<size_t>(x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) {
          b += p[B];
          // Green sits at byte 1 in both layouts, so only blue and red take the template offsets.
          g += p[1];
          r += p[R];
        }
      }
      const auto n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      // Adding n / 2 rounds to the nearest value: sum 7 over n = 2 gives 4.
      dst[ox * 4 + 0] = static_cast<uint8_t>((b + n / 2) / n);
      dst[ox * 4 + 1] = static_cast<uint8_t>((g + n / 2) / n);
      dst[ox * 4 + 2] = static_cast<uint8_t>((r + n / 2) / n);
      // The fourth byte is set to 0xFF whatever the source held.
      dst[ox * 4 + 3] = 0xFF;
    }
  }
  return out;
}

}  // namespace

void SetPhotoDecoder(PhotoDecoder decoder) {
  const std::lock_guard lock(g_decoder_lock);
  g_decoder = std::move(decoder);
}

DecodedImage DecodePhoto(const std::string& path, int fit_width, int fit_height,
                         const DecodeBudget& budget) {
  // The decoder is copied under the lock so that a concurrent SetPhotoDecoder cannot change it
  // mid-decode.
  const PhotoFormat format = PhotoFormatOfName(path);
  PhotoDecoder decoder;
  {
    const std::lock_guard lock(g_decoder_lock);
    decoder = g_decoder;
  }
  // An unknown format, or kOther with no decoder, fails before the file is read.
  if (format == PhotoFormat::kNone || (format == PhotoFormat::kOther && !decoder))
    throw EInOutError(std::string(msg::kNoDecoder));
  const std::string bytes = ReadUserFile(path);
  if (format == PhotoFormat::kJpeg) return DecodeJpegPhoto(bytes, fit_width, fit_height, budget);
  // Only non-JPEG bytes are checked here. A cut JPEG fails inside DecodeJpeg through its
  // end-of-data warnings.
  if (IsTruncatedPicture(bytes)) throw EInOutError(std::string(msg::kPictureCutShort));
  // The result is fitted again, so a decoder that ignores the box is still shrunk.
  DecodedImage image = decoder(bytes, path, fit_width, fit_height);
  const Size target = Fitted(image.width, image.height, fit_width, fit_height);
  return ShrinkToFit(std::move(image), target.width, target.height);
}

DecodedImage OrientImage(const DecodedImage& image, int orientation) {
  // 1, or any value outside 1 to 8, returns a copy unchanged.
  if (orientation < 2 || orientation > 8) return image;
  const bool swap = OrientationSwapsAxes(orientation);
  DecodedImage out;
  out.width = swap ? image.height : image.width;
  out.height = swap ? image.width : image.height;
  out.stride = out.width * 4;
  out.pixels.resize(static_cast<size_t>(out.stride) * static_cast<size_t>(out.height));
  const int w = image.width, h = image.height;
  for (int y = 0; y < h; ++y) {
    // Each pixel is moved as one uint32, so the rows must hold four bytes per pixel.
    const auto* src = reinterpret_cast<const uint32_t*>(image.pixels.data() +
                                                        static_cast<size_t>(y) * image.stride);
    for (int x = 0; x < w; ++x) {
      // Where stored pixel (x, y) lands in the upright picture.
      int ox = x, oy = y;
      // Example, orientation 6 with w = 4, h = 3: stored (0, 0) lands at (2, 0), so the stored
      // left column becomes the top row, read right to left.
      switch (orientation) {
        case 2:
          ox = w - 1 - x;
          break;
        case 3:
          ox = w - 1 - x;
          oy = h - 1 - y;
          break;
        case 4:
          oy = h - 1 - y;
          break;
        case 5:
          ox = y;
          oy = x;
          break;
        case 6:
          ox = h - 1 - y;
          oy = x;
          break;
        case 7:
          ox = h - 1 - y;
          oy = w - 1 - x;
          break;
        case 8:
          ox = y;
          oy = w - 1 - x;
          break;
        default:
          break;
      }
      auto* dst =
          reinterpret_cast<uint32_t*>(out.pixels.data() + static_cast<size_t>(oy) * out.stride);
      dst[ox] = src[x];
    }
  }
  return out;
}

DecodedImage ShrinkToFit(DecodedImage image, int max_width, int max_height) {
  const Size target = Fitted(image.width, image.height, max_width, max_height);
  if (target.width == image.width && target.height == image.height) return image;
  // false marks BGRX order. FitPixels refits to the max bounds itself, giving the same target as
  // above.
  return FitPixels(
      {image.pixels.data(), image.width, image.height, static_cast<size_t>(image.stride), false},
      max_width, max_height);
}

DecodedImage FitPixels(const PixelRows& rows, int max_width, int max_height) {
  // For RGBX input red is at byte 0 and blue at byte 2. The output is BGRX either way.
  return rows.rgbx ? BoxFilter<2, 0>(rows, max_width, max_height)
                   : BoxFilter<0, 2>(rows, max_width, max_height);
}

std::string EncodeJpeg(const DecodedImage& image) {
  EncodeState state;
  state.c.err = jpeg_std_error(&state.trap.mgr);
  state.trap.mgr.error_exit = EncodeFailed;
  const bool done = Compress(state, image);
  // Destroyed on both paths. The buffer jpeg_mem_dest grew is copied out and then freed, even when
  // compression failed.
  jpeg_destroy_compress(&state.c);
  std::string out;
  if (done) out.assign(reinterpret_cast<const char*>(state.buffer), state.size);
  std::free(state.buffer);
  if (!done) throw EJPEG(Format(msg::kJpegError, static_cast<long long>(state.trap.mgr.msg_code)));
  return out;
}

}  // namespace brelinde

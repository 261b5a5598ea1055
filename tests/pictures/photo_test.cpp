#include "pictures/Photo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/ExifOrientation.h"
#include "pictures/TruncatedPicture.h"
#include "platform/Errors.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/TestFolders.h"

namespace brelinde {
namespace {

using test_support::TempFolder;

std::span<const std::byte> AsBytes(const std::string& s) {
  return std::as_bytes(std::span(s.data(), s.size()));
}

// An APP1 Exif segment holding IFD0 with the orientation tag, in either byte order.
std::string ExifSegment(int orientation, bool big_endian, uint16_t type = 3, uint32_t count = 1) {
  std::string tiff;
  auto u16 = [&](uint16_t v) {
    if (big_endian) {
      tiff += static_cast<char>(v >> 8);
      tiff += static_cast<char>(v & 0xFF);
    } else {
      tiff += static_cast<char>(v & 0xFF);
      tiff += static_cast<char>(v >> 8);
    }
  };
  auto u32 = [&](uint32_t v) {
    if (big_endian) {
      u16(static_cast<uint16_t>(v >> 16));
      u16(static_cast<uint16_t>(v));
    } else {
      u16(static_cast<uint16_t>(v));
      u16(static_cast<uint16_t>(v >> 16));
    }
  };
  tiff += big_endian ? "MM" : "II";
  u16(42);
  u32(8);
  u16(2);  // two entries: another tag first
  u16(0x010F), u16(2), u32(4), tiff += std::string("Cam\0", 4);
  u16(0x0112), u16(type), u32(count), u16(static_cast<uint16_t>(orientation)), u16(0);
  u32(0);
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const size_t length = body.size() + 2;
  return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
         static_cast<char>(length & 0xFF) + body;
}

std::string WithExif(const std::string& jpeg, const std::string& segment) {
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

std::string SmallJpeg() {
  const std::vector<uint8_t> rgb(size_t{16} * 8 * 3, 128);
  return test_support::EncodeJpeg(rgb.data(), 16, 8, size_t{16} * 3);
}

TEST(ExifOrientationTest, ReadsTheTagAndDistrustsTheRest) {
  const std::string jpeg = SmallJpeg();
  for (int o = 1; o <= 8; ++o) {
    EXPECT_EQ(ReadExifOrientation(AsBytes(WithExif(jpeg, ExifSegment(o, true)))), o);
    EXPECT_EQ(ReadExifOrientation(AsBytes(WithExif(jpeg, ExifSegment(o, false)))), o);
  }
  const std::string full = WithExif(jpeg, ExifSegment(6, false));
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"no Exif", jpeg},
      {"value 0", WithExif(jpeg, ExifSegment(0, false))},
      {"value 9", WithExif(jpeg, ExifSegment(9, true))},
      {"wrong type", WithExif(jpeg, ExifSegment(6, true, 4))},
      {"two values", WithExif(jpeg, ExifSegment(6, true, 3, 2))},
      {"cut in the IFD", full.substr(0, 2 + 4 + 6 + 8 + 2 + 12 + 6)},
      {"not a JPEG", "GIF89a" + full},
      {"empty", ""},
      {"segment longer than the file", full.substr(0, 10)},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadExifOrientation(AsBytes(c.data)), 1) << c.what;
  // Past the first scan nothing is read: an Exif segment there is not the file's.
  const size_t sos = jpeg.find("\xFF\xDA");
  const std::string late = jpeg.substr(0, sos) + std::string("\xFF\xDA", 2) + ExifSegment(6, true) +
                           jpeg.substr(sos + 2);
  EXPECT_EQ(ReadExifOrientation(AsBytes(late)), 1);
}

// An upright 64 x 48 picture: blue, a red block top left, a green block top right.
constexpr int kW = 64, kH = 48;
uint32_t Upright(int x, int y) {
  if (y < 16 && x < 16) return 0xFF0000;
  if (y < 16 && x >= kW - 16) return 0x00FF00;
  return 0x0000FF;
}

// Where stored pixel (x, y) of a file with that orientation comes from in the upright picture,
// as EXIF defines the eight values.
std::pair<int, int> UprightOf(int o, int x, int y) {
  switch (o) {
    case 2:
      return {kW - 1 - x, y};
    case 3:
      return {kW - 1 - x, kH - 1 - y};
    case 4:
      return {x, kH - 1 - y};
    case 5:
      return {y, x};
    case 6:
      return {kW - 1 - y, x};  // stored turned left; shown turned right
    case 7:
      return {kW - 1 - y, kH - 1 - x};
    case 8:
      return {y, kH - 1 - x};
    default:
      return {x, y};
  }
}

std::string StoredJpeg(int o) {
  const int w = OrientationSwapsAxes(o) ? kH : kW, h = OrientationSwapsAxes(o) ? kW : kH;
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto [ux, uy] = UprightOf(o, x, y);
      const uint32_t c = Upright(ux, uy);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  }
  test_support::JpegOptions options;
  options.full_chroma = true;
  return WithExif(test_support::EncodeJpeg(rgb.data(), w, h, static_cast<size_t>(w) * 3, options),
                  ExifSegment(o, o % 2 == 0));
}

// The colour nearest to the decoded pixel: 'r', 'g' or 'b'.
char ColourAt(const DecodedImage& image, int x, int y) {
  const uint8_t* p =
      &image.pixels[static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * 4];
  if (p[2] > 160 && p[1] < 100) return 'r';
  if (p[1] > 160 && p[2] < 100) return 'g';
  if (p[0] > 160) return 'b';
  return '?';
}

TEST(PhotoTest, EveryOrientationIsShownUpright) {
  TempFolder dir;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    const std::string path = dir.Write("o" + std::to_string(o) + ".jpg", StoredJpeg(o));
    const DecodedImage image = DecodePhoto(path, 1920, 1080);
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    EXPECT_EQ(ColourAt(image, 4, 4), 'r');
    EXPECT_EQ(ColourAt(image, kW - 5, 4), 'g');
    EXPECT_EQ(ColourAt(image, 4, kH - 5), 'b');
    EXPECT_EQ(ColourAt(image, kW - 5, kH - 5), 'b');
  }
}

TEST(PhotoTest, ShrinksToTheScreenAndFitsByTheUprightSize) {
  TempFolder dir;
  // Stored on its side (48 x 64, orientation 6): fitted as the 64 x 48 it shows, by width.
  const std::string path = dir.Write("side.jpg", StoredJpeg(6));
  const DecodedImage image = DecodePhoto(path, 32, 32);
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 24);
  EXPECT_EQ(ColourAt(image, 2, 2), 'r');
  const DecodedImage small = DecodePhoto(dir.Write("up.jpg", StoredJpeg(1)), 16, 100);
  EXPECT_EQ(small.width, 16);
  EXPECT_EQ(small.height, 12);
}

TEST(PhotoTest, FilesThatAreNoPhotoAreRefused) {
  TempFolder dir;
  const std::string good = StoredJpeg(1);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.jpg", ""},
      {"text.jpg", "Dies ist kein Bild.\n"},
      {"cut.jpg", good.substr(0, good.size() / 2)},
      {"header-only.jpg", good.substr(0, good.find("\xFF\xDA"))},
      {"unknown.png", "\x89PNG\r\n"},  // no decoder for other formats in this program
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    EXPECT_THROW(DecodePhoto(path, 100, 100), Exception) << c.name;
  }
  EXPECT_THROW(DecodePhoto(dir.File("missing.jpg"), 100, 100), EInOutError);
}

TEST(PhotoTest, ADecodeOverTheBudgetIsNotAttempted) {
  // A header that claims 60000 x 60000: even at 1/8 that is 56 million pixels.
  std::string jpeg = SmallJpeg();
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (size_t at : {sof + 5, sof + 7}) {
    jpeg[at] = static_cast<char>(60000 >> 8);
    jpeg[at + 1] = static_cast<char>(60000 & 0xFF);
  }
  TempFolder dir;
  try {
    DecodePhoto(dir.Write("huge.jpg", jpeg), 20000, 20000);
    FAIL() << "decoded";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "60000 × 60000 Pixel sind zu viele zum Lesen");
  }
}

TEST(PhotoTest, TheShellsDecoderServesTheOtherFormats) {
  TempFolder dir;
  std::string asked;
  SetPhotoDecoder([&](std::string_view bytes, const std::string& path, int w, int h) {
    asked = std::string(bytes) + " " + path + " " + std::to_string(w) + "x" + std::to_string(h);
    DecodedImage image;
    image.width = 40, image.height = 20, image.stride = 160;
    image.pixels.assign(size_t{160} * 20, 0xFF);
    return image;
  });
  const std::string path = dir.Write("p.webp", "RIFF");
  const DecodedImage image = DecodePhoto(path, 20, 20);
  SetPhotoDecoder(nullptr);
  EXPECT_EQ(asked, "RIFF " + path + " 20x20");
  EXPECT_EQ(image.width, 20);
  EXPECT_EQ(image.height, 10);
}

// A decoder's rows in either byte order come out as BGRX, each pixel the rounded mean of the
// source pixels its area covers, and fitted rows are only reordered.
TEST(PhotoTest, FittedPixelsAreAveragedIntoTheShowsByteOrder) {
  // 4 x 2 pixels, padded rows; the left half 10/20/30 and 11/21/31, the right 200/100/0 and
  // 201/100/1 (R, G, B per pixel, in the source's own order).
  const uint8_t left[2][3] = {{10, 20, 30}, {11, 21, 31}};
  const uint8_t right[2][3] = {{200, 100, 0}, {201, 100, 1}};
  for (const bool rgbx : {false, true}) {
    constexpr size_t kStride = 20;
    std::vector<uint8_t> rows(kStride * 2, 0x55);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        const uint8_t* rgb = x < 2 ? left[(x + y) % 2] : right[(x + y) % 2];
        uint8_t* p = &rows[y * kStride + static_cast<size_t>(x) * 4];
        p[0] = rgbx ? rgb[0] : rgb[2], p[1] = rgb[1], p[2] = rgbx ? rgb[2] : rgb[0], p[3] = 0;
      }
    }
    const PixelRows source{rows.data(), 4, 2, kStride, rgbx};
    const DecodedImage half = FitPixels(source, 2, 2);
    ASSERT_EQ(half.width, 2) << rgbx;
    ASSERT_EQ(half.height, 1) << rgbx;
    // B, G, R, X: the means of 10/11, 20/21, 30/31 and of 200/201, 100, 0/1, rounded half up.
    EXPECT_EQ(std::vector<uint8_t>(half.pixels.begin(), half.pixels.end()),
              (std::vector<uint8_t>{31, 21, 11, 0xFF, 1, 100, 201, 0xFF}))
        << rgbx;
    const DecodedImage same = FitPixels(source, 100, 100);
    ASSERT_EQ(same.width, 4) << rgbx;
    EXPECT_EQ(std::vector<uint8_t>(same.pixels.begin() + 4, same.pixels.begin() + 8),
              (std::vector<uint8_t>{31, 21, 11, 0xFF}))
        << rgbx;
  }
}

TEST(PhotoTest, EncodedPhotoDecodesToTheSamePicture) {
  TempFolder dir;
  const DecodedImage image = DecodePhoto(dir.Write("o.jpg", StoredJpeg(3)), 1920, 1080);
  const std::string jpeg = EncodeJpeg(image);
  const DecodedImage again = DecodeJpeg(AsBytes(jpeg), PixelFormat::BGRX32);
  EXPECT_EQ(again.width, kW);
  EXPECT_EQ(ColourAt(again, 4, 4), 'r');
  EXPECT_EQ(ColourAt(again, kW - 5, 4), 'g');
}

// GIF and BMP readers draw what they got of a file cut short; such a file is refused before any
// decoder sees it. Every cut of a small whole file counts, up to its last needed byte.
TEST(PhotoTest, GifAndBmpCutShortAreRefused) {
  using namespace std::string_literals;
  // 2 x 1 pixels, two colours, a graphic control extension before the picture.
  const std::string gif = "GIF89a\x02\0\x01\0\x80\0\0"s + "\xFF\0\0\0\0\xFF"s +
                          "\x21\xF9\x04\0\0\0\0\0"s + "\x2C\0\0\0\0\x02\0\x01\0\0"s +
                          "\x02\x02\x44\x01\0"s + "\x3B"s;
  // 2 x 2 pixels of 24 bits, rows padded to 8 bytes.
  const std::string bmp_head = "BM\x46\0\0\0\0\0\0\0\x36\0\0\0"s + "\x28\0\0\0"s +
                               "\x02\0\0\0\x02\0\0\0\x01\0\x18\0"s + std::string(24, '\0');
  const std::string bmp = bmp_head + std::string(16, '\x7F');
  // The same as 8-bit RLE with a palette of two: two runs, the rows' ends, the bitmap's end.
  std::string rle_head = bmp_head;
  rle_head[10] = '\x3E', rle_head[28] = '\x08', rle_head[30] = '\x01', rle_head[46] = '\x02';
  const std::string rle = rle_head + std::string(8, '\x40') + "\x02\x01\0\0\x02\0\0\x01"s;
  const struct {
    const char* name;
    std::string whole;
    size_t needed;                            // bytes a cut may not reach into
  } cases[] = {{"gif", gif, gif.size() - 1},  // the trailer is not needed
               {"bmp", bmp, bmp.size()},
               {"rle", rle, rle.size()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsTruncatedPicture(c.whole));
    // From its signature on: shorter, it is no GIF or BMP to any reader.
    for (size_t cut = 4; cut < c.needed; ++cut) {
      EXPECT_TRUE(IsTruncatedPicture(c.whole.substr(0, cut))) << "cut at " << cut;
    }
  }
  EXPECT_FALSE(IsTruncatedPicture("\x89PNG\r\n"));  // the other formats' readers see to theirs
  // Refused before the decoder, which would have drawn it.
  TempFolder dir;
  SetPhotoDecoder([](std::string_view, const std::string&, int, int) {
    DecodedImage image;
    image.width = image.height = 2, image.stride = 8;
    image.pixels.assign(16, 0xFF);
    return image;
  });
  EXPECT_EQ(DecodePhoto(dir.Write("whole.gif", gif), 10, 10).width, 2);
  try {
    DecodePhoto(dir.Write("cut.gif", gif.substr(0, 30)), 10, 10);
    ADD_FAILURE() << "decoded";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "das Bild ist unvollständig");
  }
  SetPhotoDecoder(nullptr);
}

}  // namespace
}  // namespace brelinde

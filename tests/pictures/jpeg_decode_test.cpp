/*
 * Exercises the JPEG decoding entry points (ReadJpegSize, DctScaleEighths, DecodeJpeg and
 * TJPEGImage's LoadFromBytes and Bitmap) on bundled resources, picture files and bytes that are
 * built or patched in place. Helpers walk the segment chain to find marker offsets, so single
 * bytes of a known file can be overwritten or the file cut at a chosen point. Each refusal is
 * checked by its exact EJPEG message, which carries the libjpeg message code. A header fault must
 * therefore be reported the same way by the size reader, the image object and both pixel formats.
 * Further cases cover scale choice, the pixel limit, the scan limit, decode budgets and ink colour
 * spaces.
 */
#include "pictures/JpegDecode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "pictures/JpegImage.h"
#include "pictures/Resources.h"
#include "platform/Errors.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/PictureFiles.h"

namespace brelinde {
namespace {

using test_pictures::Bytes;
using test_pictures::PictureFile;
using Data = std::vector<std::byte>;

// Builds the exact text an EJPEG carries for a libjpeg message code, so tests compare whole
// messages rather than only the exception type.
std::string JpegError(int code) { return "JPEG-Fehler #" + std::to_string(code); }

// The message of the EJPEG that f raises, or "" when it raises none.
std::string JpegErrorOf(const std::function<void()>& f) {
  // Only EJPEG is caught; any other exception propagates and fails the test instead of passing as
  // a JPEG refusal.
  try {
    f();
  } catch (const EJPEG& e) {
    return e.what();
  }
  return "";
}

// Offset of the first marker `code` (0xFF code) among the header's segments.
size_t MarkerOffset(const Data& jpeg, int code) {
  // Starts past the two-byte start marker. Each segment is 0xFF, the code, then a big-endian
  // length that counts itself but not the marker, so the next segment begins 2 + length further
  // on: an APP0 at 2 with length 16 leads to 20.
  size_t at = 2;
  // Four bytes are needed to read both marker bytes and the length; the 0xFF byte is not checked,
  // so the walk relies on an unbroken chain of segments.
  while (at + 4 <= jpeg.size()) {
    if (static_cast<int>(jpeg[at + 1]) == code) return at;
    at += 2 + ((static_cast<size_t>(jpeg[at + 2]) << 8) | static_cast<size_t>(jpeg[at + 3]));
  }
  // Records a non-fatal failure and returns 0, so the caller goes on with an offset that is still
  // inside the data.
  ADD_FAILURE() << "no marker " << code;
  return 0;
}

size_t ScanDataOffset(const Data& jpeg) {
  const size_t sos = MarkerOffset(jpeg, 0xDA);
  // The scan header's own length covers its fields, so adding it to the marker offset gives the
  // first byte of the entropy-coded data.
  return sos + 2 + ((static_cast<size_t>(jpeg[sos + 2]) << 8) | static_cast<size_t>(jpeg[sos + 3]));
}

TEST(DecodeJpeg, FullScaleGivesTheSamePictureInBothFormats) {
  const auto slide = ResourceBytes(kFirstSlideId);
  const DecodedImage rgb = DecodeJpeg(slide, PixelFormat::RGB24);
  const DecodedImage bgrx = DecodeJpeg(slide, PixelFormat::BGRX32);
  ASSERT_EQ(rgb.width, 1024);
  ASSERT_EQ(rgb.height, 768);
  ASSERT_EQ(rgb.stride, 3072);
  ASSERT_EQ(bgrx.width, 1024);
  ASSERT_EQ(bgrx.height, 768);
  ASSERT_EQ(bgrx.stride, 4096);
  ASSERT_EQ(bgrx.pixels.size(), 4096u * 768);
  long mismatches = 0;
  std::vector<int> seen(256);
  for (int y = 0; y < 768; ++y) {
    for (int x = 0; x < 1024; ++x) {
      // A row starts at y times the stride; 3072 and 4096 are 1024 pixels times 3 and 4 bytes,
      // already multiples of 4, so there is no padding.
      const uint8_t* p = &rgb.pixels[static_cast<size_t>(y) * 3072 + static_cast<size_t>(x) * 3];
      const uint8_t* q = &bgrx.pixels[static_cast<size_t>(y) * 4096 + static_cast<size_t>(x) * 4];
      // BGRX must hold the RGB channels in reverse order plus a filler byte of 0xFF; each pixel
      // that differs in any way adds one.
      mismatches += q[0] != p[2] || q[1] != p[1] || q[2] != p[0] || q[3] != 0xFF;
      // A histogram of red values, so the check below can tell a real picture from a uniform or
      // zeroed buffer.
      ++seen[p[0]];
    }
  }
  EXPECT_EQ(mismatches, 0);
  // A photograph, not an empty buffer: its red channel spans most of the range.
  EXPECT_GT(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; }), 200);
}

TEST(DecodeJpeg, ChoosesTheSmallestDctScaleThatStillCoversTheMinimum) {
  struct Case {
    int id, min_width, min_height;
    int eighths, width, height;
  };
  const int slide = kFirstSlideId, portrait = kFirstSlideId + 2, info = kInfoPictureId;
  // Each expected scale is the smallest n in 1..8 for which both scaled sides, rounded up, reach
  // the minimum. Width 129 needs 2/8 because 1/8 of 1024 is only 128; 896 is exactly 7/8 of 1024,
  // while 897 forces 8/8; the 576 x 768 portrait at 2/8 is 144 x 192, short of 200, so 3/8 gives
  // 216 x 288.
  const Case cases[] = {
      {slide, 0, 0, 8, 1024, 768},        // no minimum: full scale
      {slide, -5, -5, 8, 1024, 768},      // nor are negative bounds one
      {slide, 1920, 1080, 8, 1024, 768},  // larger than the picture: full, never enlarged
      {slide, 480, 360, 4, 512, 384},    {slide, 1, 1, 1, 128, 96},
      {slide, 129, 0, 2, 256, 192},  // only the width bounds
      {slide, 0, 97, 2, 256, 192},   // only the height bounds
      {slide, 896, 0, 7, 896, 672},      {slide, 897, 0, 8, 1024, 768},
      {portrait, 100, 200, 3, 216, 288}, {info, 1, 1, 1, 56, 31},  // 445/8 and 241/8 round up
      {info, 100, 0, 2, 112, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " min " << c.min_width << "x" << c.min_height);
    const auto bytes = ResourceBytes(c.id);
    const JpegSize size = ReadJpegSize(bytes);
    // The scale is checked from the helper directly and again through the decoded size, in both
    // pixel formats.
    EXPECT_EQ(DctScaleEighths(size.width, size.height, c.min_width, c.min_height), c.eighths);
    for (PixelFormat format : {PixelFormat::RGB24, PixelFormat::BGRX32}) {
      const DecodedImage out = DecodeJpeg(bytes, format, c.min_width, c.min_height);
      EXPECT_EQ(out.width, c.width);
      EXPECT_EQ(out.height, c.height);
      const int bytes_per_pixel = format == PixelFormat::RGB24 ? 3 : 4;
      // Rows are padded to a multiple of 4 bytes: 56 pixels give 168 in RGB and 224 in BGRX, both
      // already aligned, while 445 RGB pixels give 1335, rounded up to 1336.
      EXPECT_EQ(out.stride, (c.width * bytes_per_pixel + 3) / 4 * 4);
      EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.stride) * c.height);
    }
  }
}

// Every reader refuses the data with the same libjpeg message code.
void ExpectRefusedEverywhere(const Data& data, int code) {
  // Covers the header-only reader, the image object's loader, a full-size RGB decode and a scaled
  // BGRX decode, so a fault must surface on every path with the same code.
  EXPECT_EQ(JpegErrorOf([&] { ReadJpegSize(data); }), JpegError(code));
  EXPECT_EQ(JpegErrorOf([&] { TJPEGImage().LoadFromBytes(data); }), JpegError(code));
  EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(data, PixelFormat::RGB24); }), JpegError(code));
  EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(data, PixelFormat::BGRX32, 100, 100); }), JpegError(code));
}

// Empty input is reported before any marker check, input without a start marker is refused at
// once, a lone start marker runs out of data, and start followed by end has no frame.
TEST(DecodeJpeg, BytesThatAreNoJpegFileGiveTheJpegError) {
  const struct {
    const char* name;
    Data data;
    int code;
  } cases[] = {
      {"nothing", {}, JERR_INPUT_EMPTY},
      {"text", Bytes("Brelinde"), JERR_NO_SOI},
      {"a bitmap", PictureFile("logo.bmp"), JERR_NO_SOI},
      {"a PNG signature", Bytes("\x89PNG\r\n\x1a\n"), JERR_NO_SOI},
      {"only the start marker", Bytes("\xFF\xD8"), JWRN_JPEG_EOF},
      {"start then end, no frame", Bytes("\xFF\xD8\xFF\xD9"), JERR_NO_IMAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusedEverywhere(c.data, c.code);
  }
}

TEST(DecodeJpeg, DamagedHeadersAndScansGiveTheJpegError) {
  const Data info = PictureFile("info.jpg");
  // Within the frame segment, byte 4 is the precision, bytes 5–6 the height, 7–8 the width, 9 the
  // component count, and from 10 on there are three bytes per component (id, sampling, table); the
  // writes relative to sof below target these fields.
  const size_t dqt = MarkerOffset(info, 0xDB), sof = MarkerOffset(info, 0xC0);
  const size_t dht = MarkerOffset(info, 0xC4), sos = MarkerOffset(info, 0xDA);
  // mid falls inside the entropy-coded data; end is one past the last byte, so end - 1 is the
  // second byte of the end marker.
  const size_t scan = ScanDataOffset(info), mid = (scan + info.size()) / 2, end = info.size();
  const struct {
    const char* name;
    std::vector<std::pair<size_t, int>> writes;  // offset, new byte
    int header_code;                             // 0: the header still reads
    int decode_code;                             // 0: decodes, as libjpeg does
  } cases[] = {
      {"start marker", {{1, 0xD9}}, JERR_NO_SOI, JERR_NO_SOI},
      // libjpeg skips the bytes it was told to and looks for the next marker: a warning only.
      {"segment length too long", {{5, 0x01}}, 0, 0},
      {"quantisation table slot", {{dqt + 4, 0x04}}, JERR_DQT_INDEX, JERR_DQT_INDEX},
      {"12-bit precision", {{sof + 4, 12}}, JERR_BAD_PRECISION, JERR_BAD_PRECISION},
      {"zero width", {{sof + 7, 0}, {sof + 8, 0}}, JERR_EMPTY_IMAGE, JERR_EMPTY_IMAGE},
      {"no components", {{sof + 9, 0}}, JERR_EMPTY_IMAGE, JERR_EMPTY_IMAGE},
      {"component count beyond the segment", {{sof + 9, 4}}, JERR_BAD_LENGTH, JERR_BAD_LENGTH},
      {"sampling factor 5", {{sof + 11, 0x55}}, JERR_BAD_SAMPLING, JERR_BAD_SAMPLING},
      {"lossless frame", {{sof + 1, 0xC3}}, JERR_SOF_UNSUPPORTED, JERR_SOF_UNSUPPORTED},
      {"Huffman code count", {{dht + 6, 0xFF}}, JERR_BAD_HUFF_TABLE, JERR_BAD_HUFF_TABLE},
      {"Huffman table slot", {{dht + 4, 0x35}}, JERR_DHT_INDEX, JERR_DHT_INDEX},
      {"scan component", {{sos + 5, 9}}, JERR_BAD_COMPONENT_ID, JERR_BAD_COMPONENT_ID},
      {"missing quantisation table", {{sof + 12, 7}}, 0, JERR_NO_QUANT_TABLE},
      {"missing Huffman table", {{sos + 6, 0x33}}, 0, JERR_NO_HUFF_TABLE},
      {"progressive frame, sequential scan", {{sof + 1, 0xC2}}, 0, JERR_BAD_PROGRESSION},
      {"end marker inside the scan", {{mid, 0xFF}, {mid + 1, 0xD9}}, 0, JWRN_HIT_MARKER},
      {"restart marker inside the scan", {{mid, 0xFF}, {mid + 1, 0xD0}}, 0, JWRN_HIT_MARKER},
      {"end marker lost", {{end - 1, 0x00}}, 0, JWRN_JPEG_EOF},
      {"a second start marker at the end", {{end - 1, 0xD8}}, 0, JERR_SOI_DUPLICATE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data data = info;
    for (const auto& [at, value] : c.writes) data.at(at) = static_cast<std::byte>(value);
    // Faults the header reader sees must be refused the same way everywhere; the others must leave
    // the header readable (width 445) and fail, if at all, only when the pixels are decoded.
    if (c.header_code != 0) {
      ExpectRefusedEverywhere(data, c.header_code);
      continue;
    }
    EXPECT_EQ(ReadJpegSize(data).width, 445);
    if (c.decode_code == 0) {
      EXPECT_EQ(DecodeJpeg(data, PixelFormat::RGB24).height, 241);
      continue;
    }
    // Both a full-size RGB decode and a scaled BGRX decode must report the same code.
    EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(data, PixelFormat::RGB24); }), JpegError(c.decode_code));
    EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(data, PixelFormat::BGRX32, 1, 1); }),
              JpegError(c.decode_code));
  }
}

TEST(DecodeJpeg, ATruncatedFileGivesTheJpegError) {
  const Data info = PictureFile("info.jpg");
  const size_t sof = MarkerOffset(info, 0xC0), sos = MarkerOffset(info, 0xDA);
  const size_t scan = ScanDataOffset(info);
  const struct {
    const char* name;
    size_t keep;
    bool header_whole;
  } cuts[] = {
      {"first byte only", 1, false},
      {"start marker only", 2, false},
      {"inside the JFIF segment", 10, false},
      {"inside the frame header", sof + 6, false},
      {"just before the scan header", sos, false},
      {"inside the scan header", sos + 6, false},
      {"just after the scan header", scan, true},
      {"half of the scan", (scan + info.size()) / 2, true},
      {"end marker missing", info.size() - 2, true},
      {"half the end marker", info.size() - 1, true},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.name);
    // The offset is cast to a signed type for iterator arithmetic; keep never exceeds the file
    // size.
    const Data data(info.begin(), info.begin() + static_cast<long>(c.keep));
    // Once the scan header is whole, the size still reads and only the decode runs out of data;
    // any earlier cut already fails the header reader with the end-of-data code.
    if (c.header_whole) {
      EXPECT_EQ(ReadJpegSize(data).height, 241);
      EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(data, PixelFormat::RGB24); }),
                JpegError(JWRN_JPEG_EOF));
    } else {
      ExpectRefusedEverywhere(data, JWRN_JPEG_EOF);
    }
  }
  // And wherever the cut falls, the decode fails rather than showing a partial picture.
  for (size_t keep = 0; keep < info.size(); keep += 97) {
    // Steps of 97 sample cuts across the whole file, starting with an empty one. Any non-empty
    // message passes, because the code depends on where the cut lands.
    const Data data(info.begin(), info.begin() + static_cast<long>(keep));
    EXPECT_NE(JpegErrorOf([&] { DecodeJpeg(data, PixelFormat::BGRX32); }), "") << "cut " << keep;
  }
}

// A small made-up picture, 16 x 8, a gradient in each channel; libjpeg writes a JFIF 1.01 header.
Data SmallPicture() {
  constexpr int kWidth = 16, kHeight = 8;
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  // The cast wraps the product modulo 256, so i = 52 gives 260, stored as 4; each channel is a
  // gradient that repeats.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 5);
  return Bytes(test_support::EncodeJpeg(rgb.data(), kWidth, kHeight, size_t{kWidth} * 3));
}

// Takes the data by value and returns that copy with the bytes inserted before offset at, leaving
// the caller's buffer untouched.
Data Inserted(Data data, size_t at, std::string_view bytes) {
  const Data more = Bytes(bytes);
  data.insert(data.begin() + static_cast<long>(at), more.begin(), more.end());
  return data;
}

TEST(DecodeJpeg, HarmlessWarningsPassAndAFileThatEndsEarlyStillFails) {
  const Data clean = SmallPicture();
  // The APP0 segment must follow the start marker directly, so its identifier starts at offset 6
  // and the major version byte is at 11.
  ASSERT_EQ(MarkerOffset(clean, 0xE0), 2u);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(&clean[6]), 5), std::string("JFIF\0", 5));
  ASSERT_EQ(clean[11], std::byte{1});  // the major revision
  Data jfif201 = clean;
  jfif201[11] = std::byte{2};
  const size_t dqt = MarkerOffset(clean, 0xDB), sos = MarkerOffset(clean, 0xDA);
  // end is the offset of the end marker, two bytes before the file ends, so an insertion at it
  // lands just before that marker.
  const size_t scan = ScanDataOffset(clean), end = clean.size() - 2;
  const struct {
    const char* name;
    Data data;
    int code;  // 0: decodes to the clean file's picture
  } cases[] = {
      {"JFIF 1.01", clean, 0},
      {"JFIF 2.01 (warning #119)", jfif201, 0},
      {"stray bytes before a table marker (#116)", Inserted(clean, dqt, "\x12\x34\x56"), 0},
      {"stray bytes before the scan marker", Inserted(clean, sos, std::string("\0\0", 2)), 0},
      {"stray bytes before the end marker", Inserted(clean, end, "junk"), 0},
      {"cut in the middle of the scan",
       Data(clean.begin(), clean.begin() + static_cast<long>((scan + end) / 2)), JWRN_JPEG_EOF},
      {"end marker inside the scan", Inserted(clean, (scan + end) / 2, "\xFF\xD9"),
       JWRN_HIT_MARKER},
  };
  // The clean file's RGB pixels are the reference that every harmless case must match exactly.
  const DecodedImage want = DecodeJpeg(clean, PixelFormat::RGB24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadJpegSize(c.data).width, 16);
    TJPEGImage image;
    // Loading reads only the header, so even the failing cases load and measure; the fault shows
    // once Bitmap() decodes.
    image.LoadFromBytes(c.data);
    EXPECT_EQ(image.Height(), 8);
    if (c.code != 0) {
      EXPECT_EQ(JpegErrorOf([&] { (void)image.Bitmap(); }), JpegError(c.code));
      EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(c.data, PixelFormat::BGRX32); }), JpegError(c.code));
      continue;
    }
    EXPECT_EQ(image.Bitmap().pixels, want.pixels);
    EXPECT_EQ(DecodeJpeg(c.data, PixelFormat::BGRX32).width, 16);
  }
}

TEST(DecodeJpeg, AnOutputBeyondTheLimitIsRefusedBeforeItsMemoryIsTaken) {
  Data huge = PictureFile("info.jpg");
  const size_t sof = MarkerOffset(huge, 0xC0);
  // Bytes 5–6 and 7–8 of the frame segment are the big-endian height and width; 0x40 0x00 sets
  // each to 16384.
  for (size_t at : {sof + 5, sof + 7}) {  // height, width := 16384
    huge[at] = std::byte{0x40};
    huge[at + 1] = std::byte{0x00};
  }
  const JpegSize size = ReadJpegSize(huge);
  EXPECT_EQ(size.width, 16384);
  EXPECT_EQ(size.height, 16384);
  // 16384 squared is 268,435,456 pixels; the assertion makes sure the limit really is exceeded, so
  // the refusal below comes from it.
  ASSERT_GT(int64_t{16384} * 16384, kMaxDecodedPixels);
  EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(huge, PixelFormat::BGRX32); }),
            JpegError(JERR_IMAGE_TOO_BIG));
  // Scaled to 1/8 it is within the limit; then the data, made for 445 x 241, runs out.
  const std::string scaled =
      JpegErrorOf([&] { DecodeJpeg(huge, PixelFormat::BGRX32, 2048, 2048); });
  // A minimum of 2048 picks the 1/8 scale, giving 2048 x 2048, which is within the limit, so the
  // decode goes on and fails on the short scan data with some other message.
  EXPECT_NE(scaled, "");
  EXPECT_NE(scaled, JpegError(JERR_IMAGE_TOO_BIG));
}

// A progressive file of thousands of scans costs a pass over the picture for each: past the limit
// it is refused, and a decode stops at its deadline or when the show ends.
TEST(DecodeJpeg, ScansPastTheLimitAndAnOutrunBudgetStopTheDecode) {
  // One 64 x 48 file has exactly the scan limit and one has a single scan more.
  const std::string most = test_support::ManyScansJpeg(64, 48, kMaxJpegScans);
  const std::string more = test_support::ManyScansJpeg(64, 48, kMaxJpegScans + 1);
  EXPECT_EQ(DecodeJpeg(Bytes(most), PixelFormat::BGRX32).width, 64);
  EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(Bytes(more), PixelFormat::BGRX32); }),
            "mehr als 64 Durchgänge");
  // The stop flag is already set and the deadline already a second past, so each budget must end
  // the decode when it is checked.
  std::atomic<bool> stop{true};
  DecodeBudget stopped;
  stopped.stop = &stop;
  DecodeBudget late;
  late.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  for (const DecodeBudget& budget : {stopped, late}) {
    EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(Bytes(most), PixelFormat::BGRX32, 0, 0, budget); }),
              "das Lesen dauert zu lange");
  }
}

// A red picture stored as print inks: plain, as Adobe's files hold them (inverted), and as YCCK.
std::string CmykJpeg(J_COLOR_SPACE stored, bool adobe) {
  // Red: no cyan, full magenta and yellow, no black.
  std::vector<uint8_t> row;
  for (int x = 0; x < 16; ++x) {
    // Adobe files store inks inverted, so each value is written as 255 minus itself; each of the
    // 16 pixels holds cyan 0, magenta 255, yellow 255, black 0.
    for (const uint8_t ink : {0, 255, 255, 0}) row.push_back(adobe ? 255 - ink : ink);
  }
  test_support::JpegOptions options;
  options.inks = true, options.adobe = adobe, options.ink_space = stored;
  return test_support::EncodeJpeg(row.data(), 16, 16, 0, options);
}

TEST(DecodeJpeg, PrintInksComeOutAsTheirColours) {
  const struct {
    const char* name;
    J_COLOR_SPACE stored;
    bool adobe;
  } cases[] = {{"CMYK", JCS_CMYK, false}, {"Adobe CMYK", JCS_CMYK, true}, {"YCCK", JCS_YCCK, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = CmykJpeg(c.stored, c.adobe);
    const DecodedImage bgrx = DecodeJpeg(Bytes(jpeg), PixelFormat::BGRX32);
    ASSERT_EQ(bgrx.width, 16);
    // In BGRX the red channel is byte 2; lossy coding and the ink-to-colour conversion are allowed
    // a difference of 6.
    EXPECT_NEAR(bgrx.pixels[2], 255, 6);  // red
    EXPECT_NEAR(bgrx.pixels[1], 0, 6);
    EXPECT_NEAR(bgrx.pixels[0], 0, 6);
    EXPECT_EQ(bgrx.pixels[3], 0xFF);
    const DecodedImage rgb = DecodeJpeg(Bytes(jpeg), PixelFormat::RGB24);
    EXPECT_NEAR(rgb.pixels[0], 255, 6);
    EXPECT_NEAR(rgb.pixels[1], 0, 6);
    EXPECT_NEAR(rgb.pixels[2], 0, 6);
  }
}

}  // namespace
}  // namespace brelinde

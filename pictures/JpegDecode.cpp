#include "pictures/JpegDecode.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/Errors.h"

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo with its colour-space extensions (JCS_EXT_BGRX) is required"
#endif

namespace brelinde {
namespace {

// Bounds libjpeg's own buffers (whole-image coefficients of a progressive file, for one): a
// header that claims a huge picture fails with JERR_NO_BACKING_STORE instead of taking memory.
constexpr long kMaxLibjpegMemory = 256L << 20;
constexpr JDIMENSION kRowsPerRead = 16;

// libjpeg's default error manager prints and ends the process. Ours keeps the message code and
// jumps back to the setjmp in Decompressor::Guarded, from where it is raised as EJPEG.
struct ErrorTrap {
  jpeg_error_mgr mgr;  // first member: libjpeg hands &mgr back to the handlers
  std::jmp_buf jump;
  int code;
  enum class Limit { kNone, kScans, kTime } limit;  // our own limits stopped the decode
};

// libjpeg calls the monitor while it reads scans and rows: where a decode's limits are checked.
struct Monitor {
  jpeg_progress_mgr mgr;  // first member: libjpeg hands &mgr back
  const DecodeBudget* budget;
  ErrorTrap* trap;
};

JpegMessageObserver g_observer = nullptr;

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  if (g_observer != nullptr) g_observer(cinfo->err->msg_code);
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  trap->code = cinfo->err->msg_code;
  std::longjmp(trap->jump, 1);
}

// A warning (level -1) whose picture would be cut short: the file or the scan's data ends before
// the last row, and libjpeg would fill the rest with grey.
bool EndsEarly(int code) { return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER; }

// Those warnings are refused like errors. Every other warning (a JFIF revision newer than 1.x,
// stray bytes before a marker, ...) leaves a picture that libjpeg decodes as the file means it,
// so it passes, as trace messages (level >= 0) do.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && EndsEarly(cinfo->err->msg_code)) JumpBack(cinfo);
  if (g_observer != nullptr) g_observer(cinfo->err->msg_code);
}

void Silent(j_common_ptr) {}

[[noreturn]] void Raise(int code) {
  throw EJPEG(Format(msg::kJpegError, static_cast<long long>(code)));
}

[[noreturn]] void Raise(const ErrorTrap& trap) {
  switch (trap.limit) {
    case ErrorTrap::Limit::kScans:
      throw EJPEG(Format(msg::kTooManyScans, static_cast<long long>(kMaxJpegScans)));
    case ErrorTrap::Limit::kTime:
      throw EJPEG(std::string(msg::kDecodeTooLong));
    case ErrorTrap::Limit::kNone:
      break;
  }
  Raise(trap.code);
}

// Nothing here has a destructor: the jump leaves this frame too.
void CheckLimits(j_common_ptr cinfo) {
  auto* monitor = reinterpret_cast<Monitor*>(cinfo->progress);
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  const DecodeBudget& budget = *monitor->budget;
  if (d->input_scan_number > kMaxJpegScans) {
    monitor->trap->limit = ErrorTrap::Limit::kScans;
  } else if ((budget.stop && *budget.stop) || std::chrono::steady_clock::now() > budget.deadline) {
    monitor->trap->limit = ErrorTrap::Limit::kTime;
  } else {
    return;
  }
  std::longjmp(monitor->trap->jump, 1);
}

// One decompression object, destroyed on every path (an error leaves it fit only for that).
class Decompressor {
 public:
  Decompressor() {
    cinfo_.err = jpeg_std_error(&trap_.mgr);
    trap_.mgr.error_exit = JumpBack;
    trap_.mgr.emit_message = OnMessage;
    trap_.mgr.output_message = Silent;
    auto create = [this] {
      jpeg_create_decompress(&cinfo_);
      cinfo_.mem->max_memory_to_use = kMaxLibjpegMemory;
    };
    if (!Guarded(create)) {
      jpeg_destroy_decompress(&cinfo_);
      Raise(trap_);
    }
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  jpeg_decompress_struct& cinfo() { return cinfo_; }

  // Runs a step of libjpeg calls; a libjpeg error, or a warning that the data ends early, inside
  // it is raised as EJPEG.
  template <class Step>
  void Run(Step step) {
    if (!Guarded(step)) Raise(trap_);
  }

  // From now on the decode keeps to budget and to kMaxJpegScans.
  void Limit(const DecodeBudget& budget) {
    monitor_.mgr.progress_monitor = CheckLimits;
    monitor_.budget = &budget;
    monitor_.trap = &trap_;
    cinfo_.progress = &monitor_.mgr;
  }

  void ReadHeader(std::span<const std::byte> data) {
    Run([&] {
      jpeg_mem_src(&cinfo_, reinterpret_cast<const unsigned char*>(data.data()), data.size());
      jpeg_read_header(&cinfo_, TRUE);
    });
  }

 private:
  // The frames between this setjmp and libjpeg's longjmp are libjpeg's and the step's, and a
  // step keeps nothing with a destructor, so the jump skips no C++ cleanup.
  template <class Step>
  bool Guarded(Step& step) {
    if (setjmp(trap_.jump) != 0) return false;
    step();
    return true;
  }

  ErrorTrap trap_{};
  Monitor monitor_{};
  jpeg_decompress_struct cinfo_{};
};

}  // namespace

void SetJpegMessageObserver(JpegMessageObserver observer) { g_observer = observer; }

JpegSize ReadJpegSize(std::span<const std::byte> data) {
  Decompressor d;
  d.ReadHeader(data);
  return {static_cast<int>(d.cinfo().image_width), static_cast<int>(d.cinfo().image_height)};
}

int DctScaleEighths(int width, int height, int min_width, int min_height) {
  if (min_width <= 0 && min_height <= 0) return 8;
  // libjpeg rounds a scaled size up: ceil(size * n / 8).
  auto scaled = [](int size, int n) { return (static_cast<int64_t>(size) * n + 7) / 8; };
  for (int n = 1; n < 8; ++n) {
    if (scaled(width, n) >= min_width && scaled(height, n) >= min_height) return n;
  }
  return 8;
}

namespace {

// Rows of CMYK as libjpeg gives them made BGRX32 or RGB24. Adobe's files (an APP14 marker) hold
// the inks inverted, 255 for none; the others hold the inks themselves.
void CmykToRgb(const uint8_t* cmyk, uint8_t* out, JDIMENSION width, bool inverted,
               PixelFormat format) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    uint8_t rgb[3];
    for (int i = 0; i < 3; ++i) {
      const unsigned c = inverted ? cmyk[i] : 255u - cmyk[i];
      rgb[i] = static_cast<uint8_t>((c * k + 127) / 255);
    }
    if (format == PixelFormat::RGB24) {
      out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2];
      out += 3;
    } else {
      out[0] = rgb[2], out[1] = rgb[1], out[2] = rgb[0], out[3] = 0xFF;
      out += 4;
    }
  }
}

}  // namespace

DecodedImage DecodeJpeg(std::span<const std::byte> data, PixelFormat format, int min_width,
                        int min_height, const DecodeBudget& budget) {
  Decompressor d;
  d.Limit(budget);
  d.ReadHeader(data);
  jpeg_decompress_struct& c = d.cinfo();
  const bool cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
  c.out_color_space = cmyk ? JCS_CMYK : format == PixelFormat::RGB24 ? JCS_RGB : JCS_EXT_BGRX;
  c.scale_num = static_cast<unsigned>(DctScaleEighths(
      static_cast<int>(c.image_width), static_cast<int>(c.image_height), min_width, min_height));
  c.scale_denom = 8;
  d.Run([&] { jpeg_calc_output_dimensions(&c); });
  if (static_cast<int64_t>(c.output_width) * c.output_height > kMaxDecodedPixels) {
    Raise(JERR_IMAGE_TOO_BIG);
  }

  DecodedImage out;
  out.width = static_cast<int>(c.output_width);
  out.height = static_cast<int>(c.output_height);
  const int bytes_per_pixel = format == PixelFormat::RGB24 ? 3 : 4;
  out.stride = (out.width * bytes_per_pixel + 3) & ~3;
  const size_t stride = static_cast<size_t>(out.stride);
  // CMYK rows go through a buffer of their own and are turned into RGB from there.
  std::vector<uint8_t> cmyk_rows(cmyk ? size_t{c.output_width} * 4 * kRowsPerRead : 0);
  // Reserved, then grown row by row: a file that ends early fails before the memory of rows it
  // never reaches is touched. Growing within the reserve never moves the buffer.
  out.pixels.reserve(stride * c.output_height);
  d.Run([&] {
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
      const JDIMENSION first = c.output_scanline;
      const JDIMENSION count = std::min(kRowsPerRead, c.output_height - first);
      out.pixels.resize((first + count) * stride);
      JSAMPROW rows[kRowsPerRead];
      for (JDIMENSION i = 0; i < count; ++i) {
        rows[i] = cmyk ? cmyk_rows.data() + i * size_t{c.output_width} * 4
                       : out.pixels.data() + (first + i) * stride;
      }
      const JDIMENSION read = jpeg_read_scanlines(&c, rows, count);
      for (JDIMENSION i = 0; cmyk && i < read; ++i) {
        CmykToRgb(rows[i], out.pixels.data() + (first + i) * stride, c.output_width,
                  c.saw_Adobe_marker, format);
      }
    }
    jpeg_finish_decompress(&c);
  });
  return out;
}

}  // namespace brelinde

#include "shells/qt/PhotoDecoder.h"

#include <libheif/heif.h>
#include <malloc.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "pictures/Photo.h"
#include "platform/AsciiCase.h"
#include "platform/Errors.h"

namespace brelinde {
namespace {

// Qt's own cap on one image's memory, raised to what the budget allows in 32-bit pixels.
constexpr int kAllocationLimitMb = static_cast<int>(kPhotoPixelBudget * 4 >> 20);

[[noreturn]] void TooLarge(int64_t width, int64_t height) {
  throw EInOutError(Format(msg::kPhotoTooLarge, {std::to_string(width), std::to_string(height)}));
}

// The frees of libheif's objects, for unique_ptr.
struct HeifFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
  void operator()(heif_image* i) const { heif_image_release(i); }
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template <class T>
using HeifPtr = std::unique_ptr<T, HeifFree>;

void Check(heif_error error) {
  if (error.code != heif_error_Ok) throw EInOutError(error.message ? error.message : "libheif");
}

// HEIC and AVIF: libheif turns the picture by the file's own rotation and mirror (irot, imir)
// itself, which is the orientation a phone means; its EXIF copy is not applied again.
DecodedImage DecodeWithLibheif(std::string_view bytes, int fit_width, int fit_height) {
  HeifPtr<heif_context> context(heif_context_alloc());
  Check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                   nullptr));
  heif_image_handle* raw_handle = nullptr;
  Check(heif_context_get_primary_image_handle(context.get(), &raw_handle));
  const HeifPtr<heif_image_handle> handle(raw_handle);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  // libheif decodes whole: a picture beyond the budget is not attempted.
  if (int64_t{width} * height > kPhotoPixelBudget) TooLarge(width, height);
  const HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
  options->ignore_transformations = 0;
  heif_image* raw_image = nullptr;
  Check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, options.get()));
  const HeifPtr<heif_image> image(raw_image);
  int stride = 0;
  const uint8_t* rgba =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!rgba) throw EInOutError("libheif: no pixels");
  // Fitted straight from libheif's buffer: no whole-size copy in our byte order beside it.
  return FitPixels({rgba, heif_image_get_width(image.get(), heif_channel_interleaved),
                    heif_image_get_height(image.get(), heif_channel_interleaved),
                    static_cast<size_t>(stride), true},
                   fit_width, fit_height);
}

bool IsHeifName(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = AsciiLower(std::string_view(path).substr(dot + 1));
  return ext == "heic" || ext == "heif" || ext == "hif" || ext == "avif";
}

// The bytes were read by the core (a name is bytes, which a QString path need not carry through;
// and only a regular file within the size limit is read at all).
DecodedImage DecodeWithQt(std::string_view bytes, const std::string& path, int fit_width,
                          int fit_height) {
  if (IsHeifName(path)) return DecodeWithLibheif(bytes, fit_width, fit_height);
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // the file's own orientation, once
  QSize size = reader.size();
  if (size.isValid()) {
    // The orientation is applied after the read: the stored size is what is read.
    const bool swap = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const int w = swap ? size.height() : size.width(), h = swap ? size.width() : size.height();
    if (w > fit_width || h > fit_height) {
      const double scale =
          std::min(static_cast<double>(fit_width) / w, static_cast<double>(fit_height) / h);
      const QSize scaled(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
                         std::max(1, static_cast<int>(std::lround(size.height() * scale))));
      // Plugins that cannot scale while reading decode whole: only within the budget.
      if (!reader.supportsOption(QImageIOHandler::ScaledSize) &&
          int64_t{size.width()} * size.height() > kPhotoPixelBudget) {
        TooLarge(size.width(), size.height());
      }
      reader.setScaledSize(scaled);
    }
  }
  QImage image = reader.read();
  if (image.isNull()) throw EInOutError(reader.errorString().toStdString());
  image.convertTo(QImage::Format_RGB32);  // B,G,R,0xFF in memory
  return FitPixels({image.constBits(), image.width(), image.height(),
                    static_cast<size_t>(image.bytesPerLine()), false},
                   fit_width, fit_height);
}

}  // namespace

void InstallPhotoDecoder() {
  // A photo passes through buffers of tens of megabytes. glibc raises its threshold for mapping a
  // block of its own with every such buffer freed, and the next ones then stay in the heap after
  // their photo: held at 1 MiB, every one goes back when freed, and the show's memory is what it
  // holds now, not what its largest photo once needed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  QImageReader::setAllocationLimit(kAllocationLimitMb);
  SetPhotoDecoder(DecodeWithQt);
}

}  // namespace brelinde

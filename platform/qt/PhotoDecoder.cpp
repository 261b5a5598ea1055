#include "platform/qt/PhotoDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "pictures/Photo.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace brelinde {
namespace {

// Qt's own cap on one image's memory, raised to what the budget allows in 32-bit pixels.
constexpr int kAllocationLimitMb = static_cast<int>(kPhotoPixelBudget * 4 >> 20);

DecodedImage DecodeWithQt(const std::string& path, int fit_width, int fit_height) {
  // Read by our own call: a name is bytes, which a QString path need not carry through.
  const std::string bytes = ReadWholeFile(path);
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
        throw EInOutError(Format(msg::kPhotoTooLarge,
                                 {std::to_string(size.width()), std::to_string(size.height())}));
      }
      reader.setScaledSize(scaled);
    }
  }
  QImage image = reader.read();
  if (image.isNull()) throw EInOutError(reader.errorString().toStdString());
  image.convertTo(QImage::Format_RGB32);
  DecodedImage out;
  out.width = image.width();
  out.height = image.height();
  out.stride = out.width * 4;
  out.pixels.resize(static_cast<size_t>(out.stride) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<size_t>(y) * out.stride, image.constScanLine(y),
                static_cast<size_t>(out.stride));
  }
  return out;
}

}  // namespace

void InstallPhotoDecoder() {
  QImageReader::setAllocationLimit(kAllocationLimitMb);
  SetPhotoDecoder(DecodeWithQt);
}

}  // namespace brelinde

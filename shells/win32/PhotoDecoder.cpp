#include "shells/win32/PhotoDecoder.h"

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <propidl.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "pictures/ExifOrientation.h"
#include "pictures/Photo.h"
#include "platform/Errors.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"

namespace brelinde {
namespace {

using Microsoft::WRL::ComPtr;

// WIC's own codes (winerror.h of MinGW lacks them): no codec takes the data.
constexpr HRESULT kComponentNotFound = static_cast<HRESULT>(0x88982F50);
constexpr HRESULT kUnknownImageFormat = static_cast<HRESULT>(0x88982F07);

// Where the EXIF orientation lies: a TIFF's own first IFD, the APP1 block of the formats that
// carry EXIF there.
constexpr const wchar_t* kOrientationQueries[] = {L"/ifd/{ushort=274}", L"/app1/ifd/{ushort=274}"};

void Check(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  if (hr == kComponentNotFound || hr == kUnknownImageFormat)
    throw EInOutError(std::string(msg::kNoDecoder));
  char code[16];
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
  throw EInOutError(Format(msg::kDecoderError, code));
}

// COM for this thread, with its factory, for as long as the thread lives: the show's worker
// decodes one photo after another.
class ThreadWic {
 public:
  ThreadWic() : init_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ThreadWic() {
    factory_.Reset();
    // S_FALSE too: COM was joined already, and each successful call has its uninitialise.
    if (SUCCEEDED(init_)) CoUninitialize();
  }
  ThreadWic(const ThreadWic&) = delete;
  ThreadWic& operator=(const ThreadWic&) = delete;

  IWICImagingFactory* Factory() {
    if (!factory_) {
      // A thread joined to COM in the other model (RPC_E_CHANGED_MODE) still creates objects.
      if (FAILED(init_) && init_ != RPC_E_CHANGED_MODE) Check(init_);
      Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_PPV_ARGS(&factory_)));
    }
    return factory_.Get();
  }

 private:
  HRESULT init_;
  ComPtr<IWICImagingFactory> factory_;
};

// The photo's EXIF orientation, 1 when it has none or WIC cannot read its metadata.
int Orientation(IWICBitmapFrameDecode* frame) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(&reader))) return 1;
  for (const wchar_t* query : kOrientationQueries) {
    PROPVARIANT value;
    PropVariantInit(&value);
    int orientation = 0;
    if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2)
      orientation = value.uiVal;
    PropVariantClear(&value);
    if (orientation >= 1 && orientation <= 8) return orientation;
  }
  return 1;
}

}  // namespace

DecodedImage DecodeWithWic(std::string_view bytes, const std::string&, int fit_width,
                           int fit_height) {
  thread_local ThreadWic wic;
  IWICImagingFactory* factory = wic.Factory();
  // The file's bytes as the core read them (a regular file, within the size limit, shared with
  // every other use of it), in a stream of their own.
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<UINT>(bytes.size())));
  if (!stream) Check(E_OUTOFMEMORY);
  ComPtr<IWICBitmapDecoder> decoder;
  Check(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                         &decoder));
  ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, &frame));  // a GIF's first frame
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height));
  if (width == 0 || height == 0) Check(kComponentNotFound);
  const int orientation = Orientation(frame.Get());
  const bool swap = OrientationSwapsAxes(orientation);
  // The box in the stored picture's axes; the picture fitted into it, aspect kept, never enlarged.
  const double box_w = swap ? fit_height : fit_width, box_h = swap ? fit_width : fit_height;
  double scale = 1.0;
  if (box_w > 0 && box_h > 0) scale = std::min({1.0, box_w / width, box_h / height});
  const UINT out_w = std::max(1u, static_cast<UINT>(std::lround(width * scale)));
  const UINT out_h = std::max(1u, static_cast<UINT>(std::lround(height * scale)));
  // The decoders of PNG, GIF, BMP and TIFF hold the whole picture while the scaler reads it.
  if (int64_t{width} * height > kPhotoPixelBudget)
    throw EJPEG(Format(msg::kPhotoTooLarge, {std::to_string(width), std::to_string(height)}));
  ComPtr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(&converter));
  Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                              nullptr, 0.0, WICBitmapPaletteTypeCustom));
  ComPtr<IWICBitmapSource> source = converter;
  if (out_w != width || out_h != height) {
    ComPtr<IWICBitmapScaler> scaler;
    Check(factory->CreateBitmapScaler(&scaler));
    Check(scaler->Initialize(converter.Get(), out_w, out_h, WICBitmapInterpolationModeFant));
    source = scaler;
  }
  DecodedImage image;
  image.width = static_cast<int>(out_w);
  image.height = static_cast<int>(out_h);
  image.stride = image.width * 4;
  image.pixels.resize(static_cast<size_t>(image.stride) * out_h);
  Check(source->CopyPixels(nullptr, static_cast<UINT>(image.stride),
                           static_cast<UINT>(image.pixels.size()), image.pixels.data()));
  // 32bppBGR leaves the fourth byte undefined; the core's pictures have it opaque.
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0xFF;
  return OrientImage(image, orientation);
}

void InstallPhotoDecoder() { SetPhotoDecoder(DecodeWithWic); }

}  // namespace brelinde

// The picture store's costs: what a show tick pays per slide (copy and header parse), and what
// the page view pays to decode one, at full scale and DCT-scaled.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/JpegDecode.h"
#include "pictures/JpegImage.h"
#include "pictures/Photo.h"
#include "pictures/Resources.h"
#include "platform/Files.h"
#include "shells/qt/PhotoDecoder.h"
#include "tests/support/JpegEncode.h"

namespace brelinde {
namespace {

constexpr int kSlide = kFirstSlideId;  // slide 0: 1024 x 768, the largest file

void BM_ReadHeader(benchmark::State& state) {
  const auto bytes = ResourceBytes(kSlide);
  for (auto _ : state) benchmark::DoNotOptimize(ReadJpegSize(bytes));
}
BENCHMARK(BM_ReadHeader)->Unit(benchmark::kMicrosecond);

// The show's tick: copy out of the catalogue, parse the header, write the picture file.
void BM_LoadAndSaveSlide(benchmark::State& state) {
  const std::string path = "/tmp/brelinde-bench-" + std::to_string(getpid()) + ".jpg";
  TJPEGImage image;
  for (auto _ : state) {
    image.LoadFromResource(kSlide);
    image.SaveToFile(path);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadAndSaveSlide)->Unit(benchmark::kMicrosecond);

void BM_Decode(benchmark::State& state, PixelFormat format, int min_width, int min_height) {
  const auto bytes = ResourceBytes(kSlide);
  DecodedImage out;
  for (auto _ : state) {
    out = DecodeJpeg(bytes, format, min_width, min_height);
    benchmark::DoNotOptimize(out.pixels.data());
  }
  state.counters["width"] = out.width;
  state.counters["height"] = out.height;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_Decode, full_rgb24, PixelFormat::RGB24, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, full_bgrx32, PixelFormat::BGRX32, 0, 0)->Unit(benchmark::kMillisecond);
// The smallest DCT scale that covers a 1920 x 1080 screen: full scale for a 1024 x 768 slide.
BENCHMARK_CAPTURE(BM_Decode, min_1920x1080_bgrx32, PixelFormat::BGRX32, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
// ... and a 480 x 360 preview window: 1/2.
BENCHMARK_CAPTURE(BM_Decode, min_480x360_bgrx32, PixelFormat::BGRX32, 480, 360)
    ->Unit(benchmark::kMillisecond);

// A photo of the user's folder made ready for a 1920 x 1080 screen on the worker: read, decoded
// (DCT-scaled, turned, shrunk) and encoded for the picture file. The file: a made-up 24-megapixel
// baseline JPEG (6000 x 4000, smooth gradients with noise, as a camera's), or with
// BRELINDE_BENCH_PHOTOS=FILE... any photos the shell's decoders read (a 12 MP HEIC from heif-enc).
std::string MadeUpPhoto() {
  const std::string path = "/tmp/brelinde-bench-photo-" + std::to_string(getpid()) + ".jpg";
  constexpr int kW = 6000, kH = 4000;
  std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
  uint32_t noise = 12345;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      noise = noise * 1103515245u + 12345u;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / kW + (noise >> 28));
      p[1] = static_cast<uint8_t>(y * 255 / kH + (noise >> 24 & 15));
      p[2] = static_cast<uint8_t>((x + y) * 127 / (kW + kH) + (noise >> 20 & 15));
    }
  }
  const std::string jpeg = test_support::EncodeJpeg(rgb.data(), kW, kH, kW * 3);
  WriteWholeFile(path, jpeg);
  return path;
}

void BM_PreparePhoto(benchmark::State& state, const std::string& path) {
  DecodedImage image;
  std::string jpeg;
  for (auto _ : state) {
    image = DecodePhoto(path, 1920, 1080);
    jpeg = EncodeJpeg(image);
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["width"] = image.width;
  state.counters["height"] = image.height;
}

}  // namespace
}  // namespace brelinde

int main(int argc, char** argv) {
  using namespace brelinde;
  benchmark::Initialize(&argc, argv);
  InstallPhotoDecoder();
  const std::string made_up = MadeUpPhoto();
  // CPU counts every thread of the process: libheif decodes on threads of its own.
  benchmark::RegisterBenchmark("BM_PreparePhoto/jpeg_24mp_baseline", BM_PreparePhoto, made_up)
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMillisecond);
  if (const char* photos = std::getenv("BRELINDE_BENCH_PHOTOS")) {
    std::istringstream list(photos);
    for (std::string path; list >> path;) {
      benchmark::RegisterBenchmark(("BM_PreparePhoto/" + path.substr(path.rfind('/') + 1)).c_str(),
                                   BM_PreparePhoto, path)
          ->MeasureProcessCPUTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(made_up.c_str());
  return 0;
}

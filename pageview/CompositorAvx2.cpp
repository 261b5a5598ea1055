// The fade's blend in AVX2, built for that instruction set alone and run only where the processor
// has it. The arithmetic is BlendRow's, rearranged so that one rounding multiply does it:
// (a * (256 - w) + b * w + 128) >> 8 = a + (((b - a) * w + 128) >> 8), and for 0 < w < 256 the
// rounding high multiply of (b - a) by w * 128 gives exactly ((b - a) * w * 128 + 2^14) >> 15.
#include <algorithm>
#include <cstdint>

#include "pageview/Compositor.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace brelinde::pageview {

void BlendRowAvx2(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
                  unsigned weight, Stores stores) {
#if defined(__AVX2__)
  if (weight == 0 || weight >= 256) {  // a plain copy of either page
    BlendRowBaseline(old_row, new_row, out, n, weight, stores);
    return;
  }
  const bool streamed = stores == Stores::kStreamed;
  // Streamed stores need 32-byte boundaries: the pixels before the first go the baseline way.
  int x = streamed
              ? std::min(n, static_cast<int>((32 - reinterpret_cast<uintptr_t>(out) % 32) % 32 / 4))
              : 0;
  if (x > 0) BlendRowBaseline(old_row, new_row, out, x, weight, stores);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w = _mm256_set1_epi16(static_cast<short>(weight * 128));
  const auto blend = [&](__m256i a, __m256i b) {
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), w));
  };
  const auto eight = [&](int at) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(old_row + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(new_row + at));
    // Unpacking and packing stay within each 128-bit lane, so the order comes out as it went in.
    return _mm256_packus_epi16(blend(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                               blend(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)));
  };
  if (streamed) {
    for (; x + 8 <= n; x += 8) _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), eight(x));
  } else {
    for (; x + 8 <= n; x += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), eight(x));
  }
  if (x < n) BlendRowBaseline(old_row + x, new_row + x, out + x, n - x, weight, stores);
#else
  BlendRowBaseline(old_row, new_row, out, n, weight, stores);
#endif
}

}  // namespace brelinde::pageview

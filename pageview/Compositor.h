// Renders frame p of a transition from the old and the new page into an output frame, whole or
// as the change from an earlier frame. Plain C++: no toolkit, no clock, and no allocation per
// frame (everything a transition needs is made when it is prepared).
#pragma once

#include <cstdint>
#include <vector>

#include "pageview/Frame.h"
#include "pageview/Patterns.h"

namespace brelinde::pageview {

// What a frame changed: rectangles of the output (in frame coordinates) that hold every pixel
// that differs from the frame before, and how many pixels were written.
struct Damage {
  std::vector<Rect> rects;
  bool full = false;  // the whole frame (rects is empty then)
  int64_t pixels_written = 0;
  // When the change is a scatter of single pixels (the dissolve) and they are few: each of them,
  // as y * width + x. The rects then only bound them; a view that can write single pixels needs
  // to copy no others.
  std::vector<uint32_t> pixels;

  void Clear() {
    rects.clear();
    full = false;
    pixels_written = 0;
    pixels.clear();
  }
  bool Empty() const { return !full && rects.empty(); }

  // The damage of a navigation or a change of size: the whole frame.
  static const Damage& Whole() {
    static const Damage whole = [] {
      Damage d;
      d.full = true;
      return d;
    }();
    return whole;
  }
};

// The damage of a frame of from_w x from_h for the same frame shown at to_w x to_h (a mirror):
// each rectangle scaled and rounded outward, so that it covers every pixel a damaged one touches.
// The single pixels stay listed only where the size stays the same. out is cleared first.
void ScaleDamage(const Damage& damage, int from_w, int from_h, int to_w, int to_h, Damage& out);

// A pseudo-random order of the numbers 0 to n - 1 that needs no table, so that a dissolve of a
// large frame costs no memory per pixel: a keyed bijection of the numbers below the next power
// of two, applied again while it lands at n or beyond. Each number comes exactly once.
class ScatterOrder {
 public:
  ScatterOrder() = default;
  ScatterOrder(uint32_t n, uint64_t seed);
  uint32_t size() const { return n_; }
  // The number at position i (i < size()).
  uint32_t operator[](uint32_t i) const {
    uint32_t x = Mix(i);
    while (x >= n_) x = Mix(x);
    return x;
  }

 private:
  // Rounds of a keyed xor, an odd factor and an xor of the high half into the low one: each is
  // a bijection of the numbers below 2^k.
  uint32_t Mix(uint32_t x) const {
    for (int r = 0; r < 4; ++r) {
      x = ((x ^ keys_[r]) * factors_[r]) & mask_;
      x ^= x >> shift_;
    }
    return x;
  }

  uint32_t n_ = 0;
  uint32_t mask_ = 0;
  int shift_ = 1;
  uint32_t keys_[4] = {}, factors_[4] = {1, 1, 1, 1};
};

class Transition {
 public:
  enum class Kind { kCut, kFade, kReveal };

  // A cut: frame p < 1 shows the old page, p = 1 the new one.
  Transition() = default;
  static Transition Cut(int width, int height);
  static Transition Fade(int width, int height);
  // Reveal pattern 0 to 22 for frames of width x height; seed orders the random patterns.
  static Transition Reveal(int pattern, int width, int height, uint64_t seed);

  Kind kind() const { return kind_; }
  int pattern() const { return pattern_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Frame p (0 gives old exactly, 1 gives new exactly). All three frames are width x height;
  // out may be neither old nor new.
  void Render(const Frame& old_frame, const Frame& new_frame, Frame& out, double p) const;

  // Turns out, which holds frame `from` of this transition of the same old and new frames, into
  // frame p, writing only what differs between the two (from may also lie after p). The reveal
  // patterns write the spans that crossed their front, dissolve and random bars what crossed its
  // rank (the dissolve lists its pixels in damage.pixels when they are few); fade and cut write
  // the whole frame when it changes at all. damage is cleared first.
  void RenderChange(const Frame& old_frame, const Frame& new_frame, Frame& out, double from,
                    double p, Damage& damage) const;

 private:
  void CheckSizes(const Frame& old_frame, const Frame& new_frame, const Frame& out) const;
  void ChangeSpans(const Frame& old_frame, const Frame& new_frame, Frame& out, double from,
                   double p, Damage& damage) const;
  void RenderPixels(const Frame& old_frame, const Frame& new_frame, Frame& out,
                    uint16_t threshold) const;
  void ChangePixels(const Frame& old_frame, const Frame& new_frame, Frame& out, uint16_t from,
                    uint16_t to, Damage& damage) const;
  uint32_t LevelStart(uint32_t rank) const;
  void ChangeColumns(const Frame& old_frame, const Frame& new_frame, Frame& out, uint16_t from,
                     uint16_t to, Damage& damage) const;

  Kind kind_ = Kind::kCut;
  int pattern_ = -1;
  int width_ = 0, height_ = 0;
  // Row and column ranks.
  std::vector<uint16_t> ranks_;
  // Pixel ranks: the pixels in the order they turn; position i has rank 1 + i * kRankLevels / n.
  ScatterOrder order_;
};

// The building blocks, open for the benchmark and the tests.

// How a row reaches memory. A frame larger than the cache would only push everything else out
// of it, and ordinary stores first read every output line they fill; streamed stores write
// whole lines past the cache. Both give the same pixels. After streamed rows, call
// FinishStreamedRows before anyone else reads the frame.
enum class Stores { kCached, kStreamed };
void FinishStreamedRows();

// out = old blended towards new by weight/256 (weight 0 to 256), per channel, rounded to nearest:
// (old * (256 - weight) + new * weight + 128) >> 8. Picks the widest instructions the processor
// has; every path gives the same bytes.
void BlendRow(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
              unsigned weight, Stores stores = Stores::kCached);
// The paths BlendRow picks from: the baseline (SSE2 where built for it), and AVX2, which only
// runs where Avx2Available().
bool Avx2Available();
void BlendRowBaseline(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
                      unsigned weight, Stores stores = Stores::kCached);
void BlendRowAvx2(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
                  unsigned weight, Stores stores = Stores::kCached);
// out[x] = rank[x] <= threshold ? new[x] : old[x].
void SelectRow(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out,
               const uint16_t* rank, int n, uint16_t threshold, Stores stores = Stores::kCached);
// out = old, but new in the sorted, disjoint spans [x0, x1) (count of them) within [0, n).
void ComposeRow(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
                const Span* spans, int count, Stores stores = Stores::kCached);
// Ranks 1 to kRankLevels spread evenly over n items, in a random order.
void ShuffledRanks(std::vector<uint16_t>& ranks, size_t n, uint64_t seed);

}  // namespace brelinde::pageview

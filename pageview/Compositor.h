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

  void Clear() {
    rects.clear();
    full = false;
    pixels_written = 0;
  }
  bool Empty() const { return !full && rects.empty(); }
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
  // rank; fade and cut write the whole frame when it changes at all. damage is cleared first.
  void RenderChange(const Frame& old_frame, const Frame& new_frame, Frame& out, double from,
                    double p, Damage& damage) const;

 private:
  void SortByRank();
  void CheckSizes(const Frame& old_frame, const Frame& new_frame, const Frame& out) const;
  void ChangeSpans(const Frame& old_frame, const Frame& new_frame, Frame& out, double from,
                   double p, Damage& damage) const;
  void ChangePixels(const Frame& old_frame, const Frame& new_frame, Frame& out, uint16_t from,
                    uint16_t to, Damage& damage) const;
  void ChangeColumns(const Frame& old_frame, const Frame& new_frame, Frame& out, uint16_t from,
                     uint16_t to, Damage& damage) const;

  Kind kind_ = Kind::kCut;
  int pattern_ = -1;
  int width_ = 0, height_ = 0;
  std::vector<uint16_t> ranks_;
  // Pixel ranks only: the pixels by rank, and where each rank's pixels start in that order.
  std::vector<uint32_t> order_;
  std::vector<uint32_t> level_start_;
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

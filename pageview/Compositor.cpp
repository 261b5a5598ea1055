#include "pageview/Compositor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pageview/ViewRandom.h"

namespace brelinde::pageview {

namespace {

// Frames above this size are written with streamed stores: with the old and the new frame beside
// it, they fill a last-level cache of some tens of megabytes, so the output would not stay there
// for its reader anyway.
constexpr size_t kStreamAbove = size_t{4} << 20;

#if defined(__SSE2__)
constexpr bool kCanStream = true;

__m128i Load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// How many pixels of a row at out come before its first 16-byte boundary (at most n).
int HeadBeforeBoundary(const uint32_t* out, int n) {
  return std::min(n, static_cast<int>((16 - reinterpret_cast<uintptr_t>(out) % 16) % 16 / 4));
}

// BlendRow's arithmetic for one pixel, for the ends of a streamed row.
uint32_t BlendPixel(uint32_t a, uint32_t b, uint16_t wa, uint16_t wb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint16_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= uint32_t{static_cast<uint16_t>(static_cast<uint16_t>(ca * wa + cb * wb + 128) >> 8)}
           << shift;
  }
  return out;
}

// Writes out[0, n): pixels before the first 16-byte boundary and after the last one one by one
// with pixel(x), the four-pixel chunks between with chunk(x), streamed. Chunks come in order of
// x, so that each output line fills completely before the next.
template <class Chunk, class Pixel>
void StreamRow(uint32_t* out, int n, Chunk chunk, Pixel pixel) {
  const int head = HeadBeforeBoundary(out, n);
  int x = 0;
  for (; x < head; ++x) out[x] = pixel(x);
  for (; x + 4 <= n; x += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), chunk(x));
  for (; x < n; ++x) out[x] = pixel(x);
}

// Streams a row that comes in pieces [x0, x1) from one source or another, in order of x and
// together covering the row. Chunks inside a piece go straight from the source; a chunk across
// the edge of pieces is put together from them first.
class SpanWriter {
 public:
  SpanWriter(uint32_t* out, int n)
      : out_(out), head_(HeadBeforeBoundary(out, n)), body_end_(head_ + (n - head_) / 4 * 4) {}

  void Put(const uint32_t* src, int x0, int x1) {
    // The pixels before the first 16-byte boundary and after the last one, one by one.
    for (int x = x0; x < std::min(x1, head_); ++x) out_[x] = src[x];
    for (int x = std::max(x0, body_end_); x < x1; ++x) out_[x] = src[x];
    const int lo = std::max(x0, head_), hi = std::min(x1, body_end_);
    if (lo >= hi) return;
    int c = head_ + (lo - head_) / 4 * 4;  // the chunk lo falls in
    if (lo > c) {
      // The chunk began in an earlier piece: this piece takes over from lane lo - c on.
      const __m128i mine = _mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(lo - c - 1));
      pending_ =
          _mm_or_si128(_mm_and_si128(mine, Load4(src + c)), _mm_andnot_si128(mine, pending_));
      if (hi < c + 4) return;
      Stream(c, pending_);
      c += 4;
    }
    for (; c + 4 <= hi; c += 4) Stream(c, Load4(src + c));
    if (c < hi) pending_ = Load4(src + c);  // the pieces that follow fill in the rest
  }

 private:
  void Stream(int x, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(out_ + x), v); }

  uint32_t* out_;
  int head_, body_end_;
  __m128i pending_ = _mm_setzero_si128();
};
#else
constexpr bool kCanStream = false;
#endif

}  // namespace

void ScaleDamage(const Damage& damage, int from_w, int from_h, int to_w, int to_h, Damage& out) {
  if (from_w == to_w && from_h == to_h) {
    out = damage;
    return;
  }
  out.Clear();
  if (from_w <= 0 || from_h <= 0 || to_w <= 0 || to_h <= 0) return;
  out.full = damage.full;
  const auto down = [](int v, int to, int from) {
    return static_cast<int>(int64_t{v} * to / from);
  };
  const auto up = [](int v, int to, int from) {
    return static_cast<int>((int64_t{v} * to + from - 1) / from);
  };
  for (const Rect& r : damage.rects) {
    const int x0 = std::clamp(down(r.x, to_w, from_w), 0, to_w);
    const int y0 = std::clamp(down(r.y, to_h, from_h), 0, to_h);
    const int x1 = std::clamp(up(r.Right(), to_w, from_w), 0, to_w);
    const int y1 = std::clamp(up(r.Bottom(), to_h, from_h), 0, to_h);
    if (x1 > x0 && y1 > y0) out.rects.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  out.pixels_written = damage.pixels_written;
}

void FinishStreamedRows() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

bool Avx2Available() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool available = __builtin_cpu_supports("avx2") != 0;
  return available;
#else
  return false;
#endif
}

void BlendRow(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
              unsigned weight, Stores stores) {
  if (Avx2Available()) {
    BlendRowAvx2(old_row, new_row, out, n, weight, stores);
  } else {
    BlendRowBaseline(old_row, new_row, out, n, weight, stores);
  }
}

void BlendRowBaseline(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
                      unsigned weight, Stores stores) {
  const uint16_t wb = static_cast<uint16_t>(weight), wa = static_cast<uint16_t>(256 - weight);
#if defined(__SSE2__)
  if (stores == Stores::kStreamed) {
    // The same 16-bit arithmetic as below, eight channels at a time.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i va = _mm_set1_epi16(static_cast<short>(wa)),
                  vb = _mm_set1_epi16(static_cast<short>(wb));
    const auto blend = [&](__m128i a, __m128i b) {
      const __m128i sum =
          _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, va), _mm_mullo_epi16(b, vb)), half);
      return _mm_srli_epi16(sum, 8);
    };
    StreamRow(
        out, n,
        [&](int x) {
          const __m128i a = Load4(old_row + x), b = Load4(new_row + x);
          return _mm_packus_epi16(blend(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                  blend(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
        },
        [&](int x) { return BlendPixel(old_row[x], new_row[x], wa, wb); });
    return;
  }
#else
  (void)stores;
#endif
  // Byte-wise in 16-bit arithmetic, so that the vectoriser packs 8 or 16 channels per step;
  // 255 * 256 + 128 still fits.
  const auto* a = reinterpret_cast<const uint8_t*>(old_row);
  const auto* b = reinterpret_cast<const uint8_t*>(new_row);
  auto* o = reinterpret_cast<uint8_t*>(out);
  const size_t bytes = static_cast<size_t>(n) * 4;
  for (size_t i = 0; i < bytes; ++i)
    o[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb + 128) >> 8);
}

void SelectRow(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out,
               const uint16_t* rank, int n, uint16_t threshold, Stores stores) {
#if defined(__SSE2__)
  if (stores == Stores::kStreamed) {
    // rank <= threshold where the saturating rank - threshold is 0; SSE2 has no unsigned compare.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(threshold)), zero = _mm_setzero_si128();
    StreamRow(
        out, n,
        [&](int x) {
          const __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rank + x));
          const __m128i shown16 = _mm_cmpeq_epi16(_mm_subs_epu16(r, limit), zero);
          const __m128i shown = _mm_unpacklo_epi16(shown16, shown16);
          return _mm_or_si128(_mm_and_si128(shown, Load4(new_row + x)),
                              _mm_andnot_si128(shown, Load4(old_row + x)));
        },
        [&](int x) { return rank[x] <= threshold ? new_row[x] : old_row[x]; });
    return;
  }
#else
  (void)stores;
#endif
  for (int x = 0; x < n; ++x) {
    const uint32_t m = 0u - static_cast<uint32_t>(rank[x] <= threshold);
    out[x] = (new_row[x] & m) | (old_row[x] & ~m);
  }
}

void ComposeRow(const uint32_t* old_row, const uint32_t* new_row, uint32_t* out, int n,
                const Span* spans, int count, Stores stores) {
#if defined(__SSE2__)
  if (stores == Stores::kStreamed) {
    SpanWriter writer(out, n);
    int x = 0;
    for (int i = 0; i < count; ++i) {
      writer.Put(old_row, x, spans[i].x0);
      writer.Put(new_row, spans[i].x0, spans[i].x1);
      x = spans[i].x1;
    }
    writer.Put(old_row, x, n);
    return;
  }
#else
  (void)stores;
#endif
  int x = 0;
  for (int i = 0; i < count; ++i) {
    if (spans[i].x0 > x)
      std::memcpy(out + x, old_row + x, static_cast<size_t>(spans[i].x0 - x) * 4);
    std::memcpy(out + spans[i].x0, new_row + spans[i].x0,
                static_cast<size_t>(spans[i].x1 - spans[i].x0) * 4);
    x = spans[i].x1;
  }
  if (x < n) std::memcpy(out + x, old_row + x, static_cast<size_t>(n - x) * 4);
}

void ShuffledRanks(std::vector<uint16_t>& ranks, size_t n, uint64_t seed) {
  ranks.resize(n);
  for (size_t i = 0; i < n; ++i)
    ranks[i] = static_cast<uint16_t>(1 + (static_cast<uint64_t>(i) * kRankLevels) / n);
  ViewRandom random(seed);
  for (size_t i = n; i > 1; --i) {
    const size_t j = random.Below(static_cast<uint32_t>(i));
    std::swap(ranks[i - 1], ranks[j]);
  }
}

ScatterOrder::ScatterOrder(uint32_t n, uint64_t seed) : n_(n) {
  int bits = 1;
  while (bits < 32 && (uint64_t{1} << bits) < n) ++bits;
  mask_ = static_cast<uint32_t>((uint64_t{1} << bits) - 1);
  shift_ = (bits + 1) / 2;
  ViewRandom random(seed);
  for (int r = 0; r < 4; ++r) {
    keys_[r] = static_cast<uint32_t>(random.Next()) & mask_;
    factors_[r] = (static_cast<uint32_t>(random.Next()) | 1u) & mask_;
  }
}

namespace {

// Frame p's spans of row y, with Render's ends: nothing before the start, everything at the end.
int SpansAt(const Pattern& pattern, const PatternFrame& frame, int y, Span* spans) {
  if (!(frame.p > 0)) return 0;  // also NaN
  if (frame.p >= 1) {
    spans[0] = {0, frame.width};
    return 1;
  }
  return pattern.spans(frame, y, spans);
}

// The rank threshold of frame p: no rank is at most 0, every rank at most kRankLevels.
uint16_t Threshold(double p) {
  if (!(p > 0)) return 0;
  if (p >= 1) return kRankLevels;
  return static_cast<uint16_t>(std::lround(p * kRankLevels));
}

// The fade's weight of the new page at p, 0 to 256; frames of equal weight are equal.
unsigned FadeWeight(double p) {
  if (!(p > 0)) return 0;
  if (p >= 1) return 256;
  return static_cast<unsigned>(std::lround(p * 256));
}

// A piece of a row that shows the other page than before, and the page it shows now.
struct Change {
  int x0, x1;
  bool to_new;
};
constexpr int kMaxChanges = 4 * kMaxSpans;  // every edge of both lists can start one

// Where the sorted, disjoint span lists a (before) and b (now) disagree, in order.
int Changes(const Span* a, int na, const Span* b, int nb, Change* out) {
  const auto edge = [](const Span* s, int i) { return i % 2 == 0 ? s[i / 2].x0 : s[i / 2].x1; };
  int count = 0, ia = 0, ib = 0, x = 0;
  while (ia < 2 * na || ib < 2 * nb) {
    const int ea = ia < 2 * na ? edge(a, ia) : INT_MAX, eb = ib < 2 * nb ? edge(b, ib) : INT_MAX;
    const int next = std::min(ea, eb);
    // Between x and next, an odd edge count means inside a span.
    const bool in_a = ia % 2 != 0, in_b = ib % 2 != 0;
    if (in_a != in_b && next > x) {
      if (count > 0 && out[count - 1].x1 == x && out[count - 1].to_new == in_b) {
        out[count - 1].x1 = next;
      } else if (count < kMaxChanges) {
        out[count++] = {x, next, in_b};
      }
    }
    x = next;
    if (ea == next) ++ia;
    if (eb == next) ++ib;
  }
  return count;
}

// The changes of a row as pieces of damage: touching ones merged.
int Pieces(const Change* changes, int n, Span* out) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (count > 0 && out[count - 1].x1 == changes[i].x0) {
      out[count - 1].x1 = changes[i].x1;
    } else {
      out[count++] = {changes[i].x0, changes[i].x1};
    }
  }
  return count;
}

// A rectangle of damage may be this much wider than a row's piece it takes in: rows whose change
// moves by a pixel or two (a circle's edge) then share rectangles, some hundred for a circle
// rather than two per row, for a few pixels more.
constexpr int kDamageSlack = 16;

// Adds row y's damaged pieces: the rectangles that reach the row above grow down (and as wide as
// both) where every piece lies close under its rectangle, new ones start otherwise. open counts
// the rectangles at the end of damage.rects that reach row y - 1.
void AddRow(Damage& damage, int y, const Span* pieces, int n, int& open) {
  if (n > 0 && n == open) {
    Rect* last = damage.rects.data() + damage.rects.size() - static_cast<size_t>(n);
    bool close = true;
    for (int i = 0; i < n && close; ++i) {
      const int width = std::max(last[i].Right(), pieces[i].x1) - std::min(last[i].x, pieces[i].x0);
      close = last[i].Bottom() == y && width <= pieces[i].x1 - pieces[i].x0 + kDamageSlack &&
              width <= last[i].width + kDamageSlack;
    }
    if (close) {
      for (int i = 0; i < n; ++i) {
        const int x0 = std::min(last[i].x, pieces[i].x0);
        const int x1 = std::max(last[i].Right(), pieces[i].x1);
        last[i] = {x0, last[i].y, x1 - x0, last[i].height + 1};
      }
      return;
    }
  }
  for (int i = 0; i < n; ++i)
    damage.rects.push_back({pieces[i].x0, y, pieces[i].x1 - pieces[i].x0, 1});
  open = n;
}

constexpr int kRowsAhead = 6;

// Asks for the line of p ahead of its use. Into the second-level cache rather than the first:
// its queue takes far more lines at once, and memory then serves many scattered lines together.
void Prefetch(const void* p) {
#if defined(__SSE2__)
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T1);
#else
  (void)p;
#endif
}

}  // namespace

Transition Transition::Cut(int width, int height) {
  Transition t;
  t.width_ = width;
  t.height_ = height;
  return t;
}

Transition Transition::Fade(int width, int height) {
  Transition t = Cut(width, height);
  t.kind_ = Kind::kFade;
  return t;
}

Transition Transition::Reveal(int pattern, int width, int height, uint64_t seed) {
  if (pattern < 0 || pattern >= kPatternCount) throw std::out_of_range("reveal pattern");
  Transition t = Cut(width, height);
  t.kind_ = Kind::kReveal;
  t.pattern_ = pattern;
  const size_t w = static_cast<size_t>(std::max(width, 0)),
               h = static_cast<size_t>(std::max(height, 0));
  switch (Patterns()[static_cast<size_t>(pattern)].ranks) {
    case RankShape::kNone:
      break;
    case RankShape::kPixels:
      t.order_ = ScatterOrder(static_cast<uint32_t>(w * h), seed);
      break;
    case RankShape::kRows:
      ShuffledRanks(t.ranks_, h, seed);
      break;
    case RankShape::kColumns:
      ShuffledRanks(t.ranks_, w, seed);
      break;
  }
  return t;
}

void Transition::CheckSizes(const Frame& old_frame, const Frame& new_frame,
                            const Frame& out) const {
  if (!old_frame.SameSize(new_frame) || !old_frame.SameSize(out) || out.width != width_ ||
      out.height != height_)
    throw std::invalid_argument("Transition::Render: frame sizes differ");
}

void Transition::Render(const Frame& old_frame, const Frame& new_frame, Frame& out,
                        double p) const {
  CheckSizes(old_frame, new_frame, out);
  if (out.Empty()) return;
  if (!(p > 0)) {  // also NaN
    std::memcpy(out.pixels.data(), old_frame.pixels.data(), out.Bytes());
    return;
  }
  if (p >= 1 || kind_ == Kind::kCut) {
    std::memcpy(out.pixels.data(), (p >= 1 ? new_frame : old_frame).pixels.data(), out.Bytes());
    return;
  }
  const int w = width_, h = height_;
  const Stores stores =
      kCanStream && out.Bytes() > kStreamAbove ? Stores::kStreamed : Stores::kCached;
  if (kind_ == Kind::kFade) {
    const unsigned weight = FadeWeight(p);
    for (int y = 0; y < h; ++y)
      BlendRow(old_frame.Row(y), new_frame.Row(y), out.Row(y), w, weight, stores);
  } else if (const Pattern& pattern = Patterns()[static_cast<size_t>(pattern_)];
             pattern.ranks == RankShape::kPixels) {
    RenderPixels(old_frame, new_frame, out, Threshold(p));
    return;
  } else if (!pattern.spans) {
    // Column ranks: the same for every row.
    const uint16_t threshold = Threshold(p);
    for (int y = 0; y < h; ++y)
      SelectRow(old_frame.Row(y), new_frame.Row(y), out.Row(y), ranks_.data(), w, threshold,
                stores);
  } else {
    PatternFrame frame{w, h, p, Threshold(p), ranks_.data()};
    Span spans[kMaxSpans];
    int n = 0;
    for (int y = 0, run_end = 0; y < h; ++y) {
      if (y == run_end) {
        n = pattern.spans(frame, y, spans);
        run_end = pattern.run ? pattern.run(frame, y) : y + 1;
      }
      ComposeRow(old_frame.Row(y), new_frame.Row(y), out.Row(y), w, spans, n, stores);
    }
  }
  if (stores == Stores::kStreamed) FinishStreamedRows();
}

void Transition::RenderChange(const Frame& old_frame, const Frame& new_frame, Frame& out,
                              double from, double p, Damage& damage) const {
  CheckSizes(old_frame, new_frame, out);
  damage.Clear();
  if (out.Empty()) return;
  bool whole = false;
  switch (kind_) {
    case Kind::kCut:
      whole = (from >= 1) != (p >= 1);
      break;
    case Kind::kFade:
      // Every pixel changes with the weight.
      whole = FadeWeight(from) != FadeWeight(p);
      break;
    case Kind::kReveal: {
      const Pattern& pattern = Patterns()[static_cast<size_t>(pattern_)];
      if (pattern.spans) {
        ChangeSpans(old_frame, new_frame, out, from, p, damage);
      } else if (pattern.ranks == RankShape::kPixels) {
        ChangePixels(old_frame, new_frame, out, Threshold(from), Threshold(p), damage);
      } else {
        ChangeColumns(old_frame, new_frame, out, Threshold(from), Threshold(p), damage);
      }
      return;
    }
  }
  if (!whole) return;
  Render(old_frame, new_frame, out, p);
  damage.full = true;
  damage.pixels_written = static_cast<int64_t>(out.pixels.size());
}

void Transition::ChangeSpans(const Frame& old_frame, const Frame& new_frame, Frame& out,
                             double from, double p, Damage& damage) const {
  const Pattern& pattern = Patterns()[static_cast<size_t>(pattern_)];
  const int w = width_, h = height_;
  const PatternFrame before{w, h, from, Threshold(from), ranks_.data()};
  const PatternFrame now{w, h, p, Threshold(p), ranks_.data()};
  Span a[kMaxSpans], b[kMaxSpans], pieces[kMaxChanges];
  Change changes[kMaxChanges];
  int n = 0, n_pieces = 0, open = 0;
  for (int y = 0, run_end = 0; y < h; ++y) {
    if (y == run_end) {
      n = Changes(a, SpansAt(pattern, before, y, a), b, SpansAt(pattern, now, y, b), changes);
      n_pieces = Pieces(changes, n, pieces);
      run_end = pattern.run ? std::min(pattern.run(before, y), pattern.run(now, y)) : y + 1;
    }
    // A front across the rows changes a few pixels of each, lines apart in memory: the row some
    // rows ahead is fetched where this one changes, so that its copies do not wait on memory.
    if (const int ahead = y + kRowsAhead; ahead < h) {
      for (int i = 0; i < n; ++i) {
        const Change& c = changes[i];
        const uint32_t* src = (c.to_new ? new_frame : old_frame).Row(ahead);
        Prefetch(src + c.x0);
        Prefetch(src + c.x1 - 1);
        Prefetch(out.Row(ahead) + c.x0);
        Prefetch(out.Row(ahead) + c.x1 - 1);
      }
    }
    for (int i = 0; i < n; ++i) {
      const Change& c = changes[i];
      const uint32_t* src = (c.to_new ? new_frame : old_frame).Row(y);
      std::memcpy(out.Row(y) + c.x0, src + c.x0, static_cast<size_t>(c.x1 - c.x0) * 4);
      damage.pixels_written += c.x1 - c.x0;
    }
    AddRow(damage, y, pieces, n_pieces, open);
  }
}

uint32_t Transition::LevelStart(uint32_t rank) const {
  // The first position whose rank 1 + i * kRankLevels / n is at least rank.
  const uint64_t n = order_.size();
  return static_cast<uint32_t>(((rank - uint64_t{1}) * n + kRankLevels - 1) / kRankLevels);
}

void Transition::RenderPixels(const Frame& old_frame, const Frame& new_frame, Frame& out,
                              uint16_t threshold) const {
  // Positions before `shown` show the new page. The page most pixels show is copied whole, the
  // others are put over it one by one.
  const uint32_t n = order_.size(), shown = LevelStart(threshold + 1u);
  const bool mostly_new = shown > n / 2;
  std::memcpy(out.pixels.data(), (mostly_new ? new_frame : old_frame).pixels.data(), out.Bytes());
  const uint32_t* src = (mostly_new ? old_frame : new_frame).pixels.data();
  uint32_t* dst = out.pixels.data();
  for (uint32_t i = mostly_new ? shown : 0, end = mostly_new ? n : shown; i < end; ++i) {
    const uint32_t x = order_[i];
    dst[x] = src[x];
  }
}

void Transition::ChangePixels(const Frame& old_frame, const Frame& new_frame, Frame& out,
                              uint16_t from, uint16_t to, Damage& damage) const {
  if (from == to) return;
  const uint32_t lo = std::min(from, to), hi = std::max(from, to);
  // The pixels that crossed the front: ranks lo + 1 to hi, one stretch of the order. Forward they
  // show the new page, backward the old one.
  const uint32_t begin = LevelStart(lo + 1), end = LevelStart(hi + 1);
  if (begin == end) return;
  const uint32_t* src = (to > from ? new_frame : old_frame).pixels.data();
  uint32_t* dst = out.pixels.data();
  // A frame's share of a dissolve played at the display's rate is well below this; a frame after
  // a long stall is told as its rows.
  const bool listed = end - begin <= order_.size() / 16;
  // They lie scattered: each batch is fetched while the batch before is copied, so that memory
  // serves many at once.
  constexpr uint32_t kBatch = 32;
  uint32_t batches[2][kBatch];
  uint32_t first = UINT32_MAX, last = 0;
  const auto fetch = [&](uint32_t at, uint32_t* batch) {
    const uint32_t count = std::min(kBatch, end - at);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t x = order_[at + k];
      batch[k] = x;
      Prefetch(src + x);
      Prefetch(dst + x);
      first = std::min(first, x);
      last = std::max(last, x);
    }
    return count;
  };
  uint32_t at = begin, count = fetch(at, batches[0]);
  for (uint32_t b = 0; count > 0; b ^= 1) {
    const uint32_t* batch = batches[b];
    at += count;
    const uint32_t next = at < end ? fetch(at, batches[b ^ 1]) : 0;
    for (uint32_t k = 0; k < count; ++k) dst[batch[k]] = src[batch[k]];
    if (listed) damage.pixels.insert(damage.pixels.end(), batch, batch + count);
    count = next;
  }
  damage.pixels_written = end - begin;
  // The rows they lie in, whole: they are scattered over the width.
  const int top = static_cast<int>(first / static_cast<uint32_t>(width_)),
            bottom = static_cast<int>(last / static_cast<uint32_t>(width_));
  damage.rects.push_back({0, top, width_, bottom - top + 1});
}

void Transition::ChangeColumns(const Frame& old_frame, const Frame& new_frame, Frame& out,
                               uint16_t from, uint16_t to, Damage& damage) const {
  if (from == to) return;
  const uint16_t lo = std::min(from, to), hi = std::max(from, to);
  const auto crossed = [&](int x) {
    return ranks_[static_cast<size_t>(x)] > lo && ranks_[static_cast<size_t>(x)] <= hi;
  };
  const auto shows_new = [&](int x) { return ranks_[static_cast<size_t>(x)] <= to; };
  // The runs of columns that changed, each towards one page, are the damage and what is copied.
  for (int x = 0; x < width_;) {
    if (!crossed(x)) {
      ++x;
      continue;
    }
    int end = x + 1;
    while (end < width_ && crossed(end) && shows_new(end) == shows_new(x)) ++end;
    damage.rects.push_back({x, 0, end - x, height_});
    damage.pixels_written += static_cast<int64_t>(end - x) * height_;
    x = end;
  }
  for (int y = 0; y < height_; ++y) {
    if (const int ahead = y + kRowsAhead; ahead < height_) {
      for (const Rect& r : damage.rects) {
        Prefetch((shows_new(r.x) ? new_frame : old_frame).Row(ahead) + r.x);
        Prefetch(out.Row(ahead) + r.x);
      }
    }
    for (const Rect& r : damage.rects) {
      const uint32_t* src = (shows_new(r.x) ? new_frame : old_frame).Row(y);
      std::memcpy(out.Row(y) + r.x, src + r.x, static_cast<size_t>(r.width) * 4);
    }
  }
}

}  // namespace brelinde::pageview

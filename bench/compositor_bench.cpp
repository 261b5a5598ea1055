// The compositor's frames of each of the 25 transitions at 1920 x 1080 and 3840 x 2160 as the page
// view plays them, each made from the frame before (BM_Frame), beside a plain memcpy of one whole
// frame; the fade's blend on each of its paths (BM_Blend, 0 the baseline, 1 AVX2); and the page
// work behind a change of slide: decode and scale a 1024 x 768 slide to a 1920 x 1080 screen.
// Counters: x_memcpy is the frame time over the memcpy's at the same size, bytes_per_frame what a
// frame writes on average over whole transitions (a memcpy writes width * height * 4).
// Frames are not left in the cache between iterations (each iteration takes the next of enough
// frame sets to exceed the last-level cache), for the copy and the transitions alike: in the
// running program the compositor's inputs are never cache-hot, as a whole frame is copied to the
// window's backing store and on to the display between two frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pageview/Compositor.h"
#include "pageview/PageRender.h"
#include "pageview/Resample.h"
#include "pageview/TransitionCatalogue.h"
#include "show/SlidePages.h"

namespace brelinde::pageview {
namespace {

// The ratios use the thread's CPU time: on a shared machine wall time also counts the time other
// processes had the core.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Frame Filled(int w, int h, uint32_t seed) {
  Frame f(w, h);
  for (size_t i = 0; i < f.pixels.size(); ++i)
    f.pixels[i] = kOpaque | static_cast<uint32_t>(i * 2654435761u + seed);
  return f;
}

constexpr size_t kBeyondCache = size_t{128} << 20;

// How many sets of `frames` frames of w x h it takes to exceed the cache.
size_t SetsBeyondCache(int w, int h, int frames) {
  const size_t set =
      static_cast<size_t>(w) * static_cast<size_t>(h) * 4 * static_cast<size_t>(frames);
  return std::max<size_t>(2, (kBeyondCache + set - 1) / set);
}

struct CopySets {
  std::vector<Frame> from, to;
  CopySets(int w, int h) {
    for (size_t i = 0; i < SetsBeyondCache(w, h, 2); ++i) {
      from.push_back(Filled(w, h, static_cast<uint32_t>(i)));
      to.emplace_back(w, h);
    }
  }
};

// The median time of one frame copy at this size, measured once per size and kept for the ratios.
double MemcpySeconds(int w, int h) {
  static std::vector<std::pair<int, double>> known;
  for (const auto& [key, s] : known)
    if (key == w * 100000 + h) return s;
  CopySets sets(w, h);
  std::vector<double> times;
  for (size_t i = 0; i < 61; ++i) {
    const size_t k = i % sets.from.size();
    const double t0 = ThreadSeconds();
    std::memcpy(sets.to[k].pixels.data(), sets.from[k].pixels.data(), sets.from[k].Bytes());
    benchmark::ClobberMemory();
    times.push_back(ThreadSeconds() - t0);
  }
  std::nth_element(times.begin(), times.begin() + 30, times.end());
  known.emplace_back(w * 100000 + h, times[30]);
  return times[30];
}

void BM_Memcpy(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  CopySets sets(w, h);
  size_t k = 0;
  for (auto _ : state) {
    std::memcpy(sets.to[k].pixels.data(), sets.from[k].pixels.data(), sets.from[k].Bytes());
    benchmark::ClobberMemory();
    k = (k + 1) % sets.from.size();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sets.from[0].Bytes()));
}

constexpr int kFramesPerTransition = 180;  // 3 s at 60 Hz

// effect: 0 to 22 reveal patterns, 23 fade, 24 random (a pattern picked per transition). Each
// frame set plays whole transitions, frame 0 rendered whole as the page view does when one starts,
// every later frame from the frame before; the sets take turns, one frame each.
void BM_Frame(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  struct Player {
    Frame old_frame, new_frame, out;
    int step = 0;
    size_t transition = 0;
  };
  std::vector<Player> players;
  for (size_t i = 0; i < SetsBeyondCache(w, h, 3); ++i)
    players.push_back({Filled(w, h, static_cast<uint32_t>(2 * i)),
                       Filled(w, h, static_cast<uint32_t>(2 * i + 1)), Frame(w, h)});
  std::vector<Transition> transitions;
  if (effect == kEffectFade) {
    transitions.push_back(Transition::Fade(w, h));
  } else if (effect == kEffectRandom) {
    for (int pattern = 0; pattern < kPatternCount; ++pattern)
      transitions.push_back(Transition::Reveal(pattern, w, h, 7));
  } else {
    transitions.push_back(Transition::Reveal(effect, w, h, 7));
  }
  const double reference = MemcpySeconds(w, h);
  Damage damage;
  damage.rects.reserve(4096);
  int64_t frame = 0, written = 0;
  const double t0 = ThreadSeconds();
  for (auto _ : state) {
    Player& player = players[static_cast<size_t>(frame) % players.size()];
    const Transition& t = transitions[player.transition];
    if (player.step == 0) {
      t.Render(player.old_frame, player.new_frame, player.out, 0.0);
      written += static_cast<int64_t>(player.out.pixels.size());
    } else {
      t.RenderChange(player.old_frame, player.new_frame, player.out,
                     (player.step - 1.0) / kFramesPerTransition,
                     static_cast<double>(player.step) / kFramesPerTransition, damage);
      written += damage.pixels_written;
    }
    if (++player.step > kFramesPerTransition) {
      player.step = 0;
      player.transition = (player.transition + 1) % transitions.size();
    }
    benchmark::ClobberMemory();
    ++frame;
  }
  const double per_frame = (ThreadSeconds() - t0) / static_cast<double>(frame);
  state.counters["x_memcpy"] = per_frame / reference;
  state.counters["bytes_per_frame"] = static_cast<double>(written) * 4 / static_cast<double>(frame);
  state.SetLabel(std::string(kTransitionNames[static_cast<size_t>(effect)]));
}

// The fade's whole frame on one path of the blend, with the stores Render picks for such frames.
void BM_Blend(benchmark::State& state) {
  const bool avx2 = state.range(0) != 0;
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  if (avx2 && !Avx2Available()) {
    state.SkipWithError("this processor has no AVX2");
    return;
  }
  std::vector<Frame> olds, news, outs;
  for (size_t i = 0; i < SetsBeyondCache(w, h, 3); ++i) {
    olds.push_back(Filled(w, h, static_cast<uint32_t>(2 * i)));
    news.push_back(Filled(w, h, static_cast<uint32_t>(2 * i + 1)));
    outs.emplace_back(w, h);
  }
  const auto blend = avx2 ? BlendRowAvx2 : BlendRowBaseline;
  const double reference = MemcpySeconds(w, h);
  int64_t frame = 0;
  const double t0 = ThreadSeconds();
  for (auto _ : state) {
    const size_t k = static_cast<size_t>(frame) % olds.size();
    const unsigned weight = 1 + static_cast<unsigned>(frame % 255);
    for (int y = 0; y < h; ++y)
      blend(olds[k].Row(y), news[k].Row(y), outs[k].Row(y), w, weight, Stores::kStreamed);
    FinishStreamedRows();
    benchmark::ClobberMemory();
    ++frame;
  }
  const double per_frame = (ThreadSeconds() - t0) / static_cast<double>(frame);
  state.counters["x_memcpy"] = per_frame / reference;
  state.SetLabel(avx2 ? "AVX2" : "baseline");
}

void TransitionArgs(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
    for (int effect = 0; effect < static_cast<int>(kTransitionNames.size()); ++effect)
      b->Args({effect, w, h});
}

// Decode and scale a 1024 x 768 slide for a 1920 x 1080 screen, as the page view's worker does
// it: read the file, measure, DCT-scaled decode, resample to 1440 x 1080, paint the page.
void BM_SlideForScreen(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const std::string picture = BRELINDE_SOURCE_DIR "/pictures/slides/slide00.jpg";
  RenderJob job;
  job.page = ParsePage(
      BuildSlidePage(TransitionMeta(kEffectFade), w, h, picture, FitAttribute(w, h, 1024, 768)));
  job.geometry = {w + 20, h + 20, Rect{2, 2, w, h}};
  job.transition = {Transition::Kind::kFade, 0, 0, 3};
  for (auto _ : state) {
    RenderResult r = RunRenderJob(job);
    if (!r.warning.empty()) state.SkipWithError(r.warning.c_str());
    benchmark::DoNotOptimize(r.frame.pixels.data());
  }
}

void BM_Resample(benchmark::State& state) {
  const Frame source = Filled(1024, 768, 3);
  for (auto _ : state) {
    Frame out = Resample(ViewOf(source), static_cast<int>(state.range(0)),
                         static_cast<int>(state.range(1)));
    benchmark::DoNotOptimize(out.pixels.data());
  }
}

BENCHMARK(BM_Memcpy)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)->Apply(TransitionArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend)
    ->Args({0, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->Args({0, 3840, 2160})
    ->Args({1, 3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlideForScreen)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resample)->Args({1440, 1080})->Args({149, 112})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brelinde::pageview

BENCHMARK_MAIN();

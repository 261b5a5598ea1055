/*
 * Decides which page shows and which frame of a transition shows at a given time, and hands all
 * rendering out as jobs. Navigate and SetGeometry record what they want and post jobs with fresh
 * ids. Accept takes a result only while its id and geometry still match. An accepted navigation
 * either cuts to the new frame, or keeps the old frame in previous_ while Advance composes both
 * into out_ until Finish ends the transition. Job ids start at 1, so 0 can mean that nothing is
 * pending.
 */
#include "pageview/PageViewEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Log.h"

namespace brelinde::pageview {

PageViewEngine::PageViewEngine(PostJob post, uint64_t seed, Warn warn)
    : post_(std::move(post)), warn_(std::move(warn)), random_(seed) {
  if (!warn_) warn_ = [](const std::string& line) { LogLine(line); };
}

// A seed is drawn from the generator only when the result is not a cut. For example, reveal 23
// picks a random pattern from 0 to 22, reveal 5 gives pattern 5, and reveal 24 gives a cut.
TransitionChoice PageViewEngine::Choose(const ExitTransition& exit) {
  TransitionChoice choice;
  // A fade with a non-finite or non-positive duration is also a cut.
  if (exit.kind == ExitTransition::Kind::kNone || !std::isfinite(exit.duration) ||
      exit.duration <= 0)
    return choice;
  if (exit.kind == ExitTransition::Kind::kReveal) {
    if (exit.reveal == kPatternCount) {
      choice.pattern = static_cast<int>(random_.Below(kPatternCount));
    } else if (exit.reveal >= 0 && exit.reveal < kPatternCount) {
      choice.pattern = exit.reveal;
    } else {
      return choice;  // any other number: a plain cut
    }
    choice.kind = Transition::Kind::kReveal;
  } else {
    choice.kind = Transition::Kind::kFade;
  }
  choice.seed = random_.Next();
  choice.duration = exit.duration;
  return choice;
}

void PageViewEngine::Navigate(const std::string& path) { Navigate(ReadPage(path)); }

void PageViewEngine::Navigate(PageDocument page) {
  // The page being left decides; a navigation still loading never showed, so it has no say.
  const TransitionChoice choice = shown_ ? Choose(shown_->exit) : TransitionChoice{};
  Navigate(std::move(page), choice);
}

void PageViewEngine::Navigate(PageDocument page, const TransitionChoice& choice) {
  // An earlier SyncStart must not move this navigation's start, so it is cleared here.
  Finish();
  sync_start_.reset();
  pending_choice_ = choice;
  pending_page_ = std::move(page);
  // The new id supersedes any earlier navigation, so Accept drops that navigation's result.
  pending_navigation_ = Post(RenderJob::Slot::kNavigation, *pending_page_, pending_choice_);
}

void PageViewEngine::SetGeometry(const ViewGeometry& geometry) {
  if (geometry == geometry_) return;
  Finish();
  geometry_ = geometry;
  // Until the refresh arrives, the view shows the page's background, forced opaque.
  const uint32_t background = shown_ ? shown_->background : kOpaque;
  current_ = Frame(geometry.visible.width, geometry.visible.height, background | kOpaque);
  out_ = Frame();
  previous_ = Frame();
  // Results rendered at the old geometry fail Accept's geometry check, so both jobs are posted
  // again.
  if (shown_) pending_refresh_ = Post(RenderJob::Slot::kRefresh, *shown_, TransitionChoice{});
  if (pending_page_)
    pending_navigation_ = Post(RenderJob::Slot::kNavigation, *pending_page_, pending_choice_);
}

uint64_t PageViewEngine::Post(RenderJob::Slot slot, const PageDocument& page,
                              const TransitionChoice& choice) {
  RenderJob job;
  job.id = next_id_++;
  job.slot = slot;
  job.page = page;
  job.geometry = geometry_;
  job.transition = choice;
  post_(std::move(job));
  return next_id_ - 1;
}

void PageViewEngine::Finish() {
  if (!animating_) return;
  animating_ = false;
  progress_ = 1;
  previous_ = Frame();
}

bool PageViewEngine::Accept(RenderResult result, double now) {
  if (result.geometry != geometry_) return false;
  // A result whose id is 0 can never match, since 0 marks a slot with no job pending.
  const bool navigation = result.id == pending_navigation_ && result.id != 0;
  const bool refresh = result.id == pending_refresh_ && result.id != 0;
  if (!navigation && !refresh) return false;
  if (!result.warning.empty()) warn_(result.warning);
  damage_.Clear();
  damage_.full = true;
  if (refresh) {
    pending_refresh_ = 0;
    current_ = std::move(result.frame);
    return true;
  }
  pending_navigation_ = 0;
  Finish();
  const bool had_page = shown_.has_value();
  // Once the navigation is accepted, its page becomes the shown one.
  shown_ = std::move(pending_page_);
  pending_page_.reset();
  // A refresh of the page being left no longer matters.
  pending_refresh_ = 0;
  previous_ = std::move(current_);
  current_ = std::move(result.frame);
  transition_ = std::move(result.transition);
  // There is no transition without a prior page, without an old frame, or when the old frame's
  // size differs from the new one.
  if (!had_page || transition_.kind() == Transition::Kind::kCut || previous_.Empty() ||
      !previous_.SameSize(current_)) {
    previous_ = Frame();
    return true;
  }
  if (!out_.SameSize(current_)) out_ = Frame(current_.width, current_.height);
  duration_ = pending_choice_.duration;
  // A start set earlier by SyncStart wins over the arrival time.
  start_ = sync_start_.value_or(now);
  progress_ = 0;
  animating_ = true;
  // Frame 0 shows the old page, so out_ starts out identical to what showed.
  transition_.Render(previous_, current_, out_, 0.0);
  rendered_ = 0;
  damage_.full = false;  // frame 0 is the page that showed
  return true;
}

void PageViewEngine::SyncStart(double t) {
  sync_start_ = t;
  if (animating_) start_ = t;
}

bool PageViewEngine::Advance(double now) {
  if (!animating_) return false;
  // For example, with start 10, duration 0.5 and now 10.25, p is 0.5. A zero duration ends the
  // transition at once.
  const double p = duration_ > 0 ? (now - start_) / duration_ : 1.0;
  // Frames follow from the one before: out_ persists, and only what changed is written.
  transition_.RenderChange(previous_, current_, out_, rendered_, std::min(1.0, p), damage_);
  if (p >= 1) {
    Finish();
    return false;
  }
  // A time before a synced start gives a negative p, which is held at 0.
  progress_ = p < 0 ? 0 : p;
  rendered_ = progress_;
  return true;
}

}  // namespace brelinde::pageview

#include "show/MirrorSet.h"
#include "platform/Log.h"

#include <exception>

namespace brelinde {
namespace {

bool SameSize(const pageview::Rect& a, const pageview::Rect& b) {
  return a.width == b.width && a.height == b.height;
}

}  // namespace

void MirrorSet::PlaceView(MirrorView& view, const pageview::Rect& window) const {
  // As the show placed its own view: the same overhang round the window.
  MirrorView& show_view = host_.ShowView();
  const pageview::Rect show_bounds = show_view.Bounds();
  const pageview::Rect show_window = host_.ShowWindowGeometry();
  const pageview::Rect want{show_bounds.x, show_bounds.y,
                            window.width + show_bounds.width - show_window.width,
                            window.height + show_bounds.height - show_window.height};
  if (view.Bounds() != want) view.SetBounds(want);
}

void MirrorSet::Refit(MirrorView& view, const pageview::Rect& window,
                      const pageview::TransitionChoice& choice) const {
  if (last_page_.empty()) return;
  try {
    view.Follow(PageForWindow(last_page_, window.width, window.height), choice);
  } catch (const std::exception&) {
    // The page file is gone (the show is ending): the view keeps what it shows.
  }
}

void MirrorSet::Navigated(const std::string& path) {
  last_page_ = path;
  const pageview::TransitionChoice choice = host_.ShowView().LastChoice();
  for (const auto& mirror : mirrors_) {
    if (MirrorView* view = mirror->View()) {
      const pageview::Rect geometry = mirror->Geometry();
      PlaceView(*view, geometry);
      Refit(*view, geometry, choice);
    }
  }
}

void MirrorSet::Shown() {
  MirrorView& show_view = host_.ShowView();
  if (!show_view.Animating()) return;
  for (const auto& mirror : mirrors_) {
    if (MirrorView* view = mirror->View()) view->SyncTransitionStart(show_view.TransitionStart());
  }
}

void MirrorSet::Arrange(const ShowLayout& layout) {
  // With no monitor nothing can be seen: the show goes on as it is.
  if (layout.Empty()) return;
  MirrorView& show_view = host_.ShowView();
  const pageview::Rect& primary = layout.primary;
  const pageview::Rect current = host_.ShowWindowGeometry();
  if (current != primary) {
    pageview::Rect bounds = show_view.Bounds();
    bounds.width += primary.width - current.width;
    bounds.height += primary.height - current.height;
    host_.SetShowWindowGeometry(primary);
    show_view.SetBounds(bounds);
    // The page on the screen was written for the old size; the next one is built for the new.
    Refit(show_view, primary, pageview::TransitionChoice{});
  }
  if (mirrors_.size() > layout.others.size()) mirrors_.resize(layout.others.size());
  for (size_t i = 0; i < layout.others.size(); ++i) {
    const pageview::Rect& rect = layout.others[i];
    const int number = static_cast<int>(i) + 1;
    if (i == mirrors_.size()) {
      try {
        mirrors_.push_back(host_.MakeMirror(number, rect));
      } catch (const std::exception& e) {
        // A mirror is no part of the show: it goes on without this one and the ones after.
        LogLine(e.what());
        break;
      }
    }
    Mirror& mirror = *mirrors_[i];
    const pageview::Rect geometry = mirror.Geometry();
    const bool resized = !SameSize(geometry, rect);
    if (geometry != rect) mirror.SetGeometry(rect);
    // The frames of the show window, or of an earlier mirror, of the same size serve this one too.
    MirrorView* source = SameSize(rect, primary) ? &show_view : nullptr;
    for (size_t j = 0; j < i && !source; ++j) {
      if (mirrors_[j]->View() && SameSize(mirrors_[j]->Geometry(), rect)) {
        source = mirrors_[j]->View();
      }
    }
    if (source) {
      mirror.UseFramesOf(*source);
    } else {
      const bool had_view = mirror.View() != nullptr;
      MirrorView& view = mirror.UseOwnView();
      PlaceView(view, rect);
      if (!had_view || resized) Refit(view, rect, pageview::TransitionChoice{});
    }
    host_.Placed(mirror, number);
  }
  host_.Arranged();
}

}  // namespace brelinde

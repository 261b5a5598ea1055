// The mirrors of a full-screen show, written once for every shell: every monitor beside the show
// window's gets a mirror window that shows the same pages, laid out for that monitor, with the
// same transitions. The set moves the show window to the primary monitor, follows the monitors
// (added, removed, moved, resized; with no monitor at all everything stays as it is) and the show's
// page view through its navigations. A mirror of the show window's size (or of an earlier mirror's)
// paints that one's frames: one decoded picture, one composition for both. The shell makes and
// moves the windows (MirrorHost); the show itself (TVazuror) knows nothing of them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pageview/Frame.h"
#include "pageview/PageReader.h"
#include "pageview/PageRender.h"
#include "show/ShowLayout.h"

namespace brelinde {

// A page view as the mirror set drives it: the show's own, or a mirror's.
class MirrorView {
 public:
  virtual ~MirrorView() = default;

  // Its place in its window.
  virtual pageview::Rect Bounds() const = 0;
  virtual void SetBounds(const pageview::Rect& bounds) = 0;
  // Shows page at once with the transition choice (the one the show's view took for it).
  virtual void Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice) = 0;
  virtual const pageview::TransitionChoice& LastChoice() const = 0;
  virtual bool Animating() const = 0;
  virtual double TransitionStart() const = 0;
  virtual void SyncTransitionStart(double start) = 0;
};

// One mirror window.
class Mirror {
 public:
  virtual ~Mirror() = default;

  // Its place on the desktop.
  virtual pageview::Rect Geometry() const = 0;
  virtual void SetGeometry(const pageview::Rect& geometry) = 0;
  // The page view of its own; nullptr while it paints another view's frames.
  virtual MirrorView* View() const = 0;
  // Renders with a view of its own from now on (made once, kept).
  virtual MirrorView& UseOwnView() = 0;
  // Paints source's frames, which are made for a window of this size.
  virtual void UseFramesOf(MirrorView& source) = 0;
};

// The shell's side: the show window, its view, and new mirror windows.
class MirrorHost {
 public:
  virtual ~MirrorHost() = default;

  virtual pageview::Rect ShowWindowGeometry() const = 0;
  virtual void SetShowWindowGeometry(const pageview::Rect& geometry) = 0;
  virtual MirrorView& ShowView() = 0;
  // A new mirror window, number from 1; throws when the system cannot make it.
  virtual std::unique_ptr<Mirror> MakeMirror(int number, const pageview::Rect& geometry) = 0;
  // Mirror number has been placed and given its frames; the shell shows it.
  virtual void Placed(Mirror& mirror, int number) = 0;
  // Every mirror has been placed.
  virtual void Arranged() = 0;
};

class MirrorSet {
 public:
  explicit MirrorSet(MirrorHost& host) : host_(host) {}

  // Puts the show window on layout's primary monitor and a mirror on every other one. A mirror
  // the system cannot make is logged and the show goes on with the ones made before.
  void Arrange(const ShowLayout& layout);
  // The show's view took the page file at path: every mirror with a view of its own follows.
  void Navigated(const std::string& path);
  // The show's view began to show a page: the mirrors' transitions start with its own, however
  // late their pages arrived.
  void Shown();

  size_t Count() const { return mirrors_.size(); }
  Mirror& At(size_t i) const { return *mirrors_[i]; }

 private:
  void PlaceView(MirrorView& view, const pageview::Rect& window) const;
  void Refit(MirrorView& view, const pageview::Rect& window,
             const pageview::TransitionChoice& choice) const;

  MirrorHost& host_;
  std::vector<std::unique_ptr<Mirror>> mirrors_;
  std::string last_page_;
};

}  // namespace brelinde

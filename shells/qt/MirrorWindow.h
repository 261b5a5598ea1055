// The mirrors of a full-screen show: every monitor beside the show window's gets a frameless,
// unmanaged window of the show's own that shows the same pages, laid out for that monitor, with
// the same transitions. The show itself (TVazuror) knows nothing of them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pageview/PageReader.h"
#include "pageview/PageRender.h"
#include "shells/qt/FramePainter.h"
#include "shells/qt/Monitors.h"
#include "show/ShowLayout.h"  // PageForWindow

namespace brelinde {

class PageView;

// One mirror. It renders the pages with a page view of its own, or, where another window of the
// same size already renders them, paints that one's frames (one decoded picture, one
// composition for both): what each frame changed, and nothing when the source paints again
// for reasons of its own.
class MirrorWindow : public QWidget {
 public:
  MirrorWindow(QWidget* show_window, const QRect& geometry);

  // The page view of its own; nullptr while it paints another view's frames.
  PageView* View() const { return view_; }
  // Renders with a view of its own, placed like the show's view in the show window.
  PageView* UseOwnView();
  // Paints source's frames, which are made for a window of this size.
  void UseFramesOf(PageView* source);
  // Paints that wrote a dissolve's scattered pixels alone (for tests and tools).
  int64_t ScatteredPaints() const { return painter_.ScatteredPaints(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void SourceChanged(const pageview::Damage& damage, bool now);
  // Where the source's frame shows in this window.
  QRect FrameRect() const;

  QPointer<QWidget> show_window_;
  PageView* view_ = nullptr;
  QPointer<PageView> source_;
  QMetaObject::Connection source_changes_;
  FramePainter painter_{this};
  pageview::Damage scaled_;
};

// The mirrors of one show. They follow the monitors (added, removed, moved, resized; with no
// monitor at all everything stays as it is), move and resize the show window to the primary
// monitor, and follow the show's page view through its navigations.
class ShowMirrors : public QObject {
 public:
  // Called with every widget that paints a mirror's frames and its mirror's number (from 1):
  // the frame log counts them.
  using PainterHook = std::function<void(QWidget* painter, int mirror)>;

  ShowMirrors(QWidget* show_window, PageView* show_view, PainterHook on_painter = {});
  ~ShowMirrors() override;

  size_t Count() const { return mirrors_.size(); }

 private:
  void Arrange(const MonitorLayout& layout);
  void Navigated(const QString& path);
  void PlaceView(PageView* view, const QWidget* window) const;
  void Refit(PageView* view, const QWidget* window, const pageview::TransitionChoice& choice) const;

  QPointer<QWidget> show_window_;
  QPointer<PageView> show_view_;
  PainterHook on_painter_;
  MonitorWatch watch_;
  std::vector<std::unique_ptr<MirrorWindow>> mirrors_;
  std::string last_page_;
};

}  // namespace brelinde

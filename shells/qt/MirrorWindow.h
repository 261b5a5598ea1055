// The mirrors of a full-screen show on X11: every monitor beside the show window's gets a
// frameless, unmanaged window of the show's own (show/MirrorSet.h has what they show).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "shells/qt/FramePainter.h"
#include "shells/qt/Monitors.h"
#include "shells/qt/PageView.h"
#include "show/MirrorSet.h"

namespace brelinde {

// One mirror. It renders the pages with a page view of its own, or paints another view's frames:
// what each frame changed, and nothing when the source paints again for reasons of its own.
class MirrorWindow : public QWidget, public Mirror {
 public:
  MirrorWindow(QWidget* show_window, const QRect& geometry);

  // Mirror.
  pageview::Rect Geometry() const override;
  void SetGeometry(const pageview::Rect& r) override;
  PageView* View() const override { return view_; }
  PageView& UseOwnView() override;
  void UseFramesOf(MirrorView& frames) override;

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
  QRect placed_;  // where the mirror was put: on Wayland the compositor decides the geometry
  PageView* view_ = nullptr;
  QPointer<PageView> source_;
  QMetaObject::Connection source_changes_;
  FramePainter painter_{this};
  pageview::Damage scaled_;
};

// The mirrors of one show (MirrorSet) over Qt's windows and the monitors of the X display.
class ShowMirrors : public QObject, private MirrorHost {
 public:
  // Called with every widget that paints a mirror's frames and its mirror's number (from 1):
  // the frame log counts them.
  using PainterHook = std::function<void(QWidget* painter, int mirror)>;

  ShowMirrors(QWidget* show_window, PageView* show_view, PainterHook on_painter = {});
  ~ShowMirrors() override;

  size_t Count() const { return set_.Count(); }

 private:
  // MirrorHost.
  pageview::Rect ShowWindowGeometry() const override;
  void SetShowWindowGeometry(const pageview::Rect& geometry) override;
  MirrorView& ShowView() override { return *show_view_; }
  std::unique_ptr<Mirror> MakeMirror(int number, const pageview::Rect& geometry) override;
  void Placed(Mirror& placed, int number) override;
  void Arranged() override;

  void Arrange();

  QPointer<QWidget> show_window_;
  QPointer<PageView> show_view_;
  QRect show_placed_;  // on Wayland: the output the show window was put on, once it was moved
  PainterHook on_painter_;
  MonitorWatch watch_;
  MirrorSet set_{*this};
};

}  // namespace brelinde

// The page view widget: WebBrowser1 of the show window. It reads each page it is sent to,
// renders it off the user-interface thread and plays the Page-Exit transition of the page it
// leaves, one frame per display refresh. It takes no focus and no input: mouse and keys reach
// the window beneath.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pageview/PageViewEngine.h"
#include "pageview/RenderWorker.h"
#include "platform/Forms.h"
#include "show/MirrorSet.h"

namespace brelinde {

class PageView : public QWidget, public TWebBrowserView, public MirrorView {
  Q_OBJECT

 public:
  explicit PageView(QWidget* parent = nullptr);
  ~PageView() override;

  // TWebBrowserView. Navigate raises EInOutError when the page file cannot be read.
  void Navigate(const std::string& path) override;
  int Left() const override { return x(); }
  int Top() const override { return y(); }
  int Width() const override { return width(); }
  int Height() const override { return height(); }
  int ClientWidth() const override { return width(); }
  void SetLeft(int left) override { move(left, y()); }
  void SetTop(int top) override { move(x(), top); }
  void SetWidth(int width) override { resize(width, height()); }
  void SetHeight(int height) override { resize(width(), height); }
  void SetClientWidth(int width) override { resize(width, height()); }
  bool Visible() const override { return !isHidden(); }
  void SetVisible(bool visible) override { setVisible(visible); }

  // MirrorView. Follow shows page with the transition chosen by another view (a mirror follows
  // the show's view). TransitionStart is when the transition playing started, on a clock all
  // views share; a view that follows another plays its transition as if it had started then.
  pageview::Rect Bounds() const override { return {x(), y(), width(), height()}; }
  void SetBounds(const pageview::Rect& r) override { setGeometry(r.x, r.y, r.width, r.height); }
  void Follow(pageview::PageDocument page, const pageview::TransitionChoice& choice) override;
  const pageview::TransitionChoice& LastChoice() const override { return engine_.LastChoice(); }
  double TransitionStart() const override { return engine_.TransitionStart(); }
  void SyncTransitionStart(double start) override { engine_.SyncStart(start); }
  // What shows now, uncopied, and where it lies in the view: a view of the same size paints it.
  const pageview::Frame& DisplayFrame() const { return engine_.Display(); }
  QRect DisplayRect() const;

  // What shows now, the visible part of the view (for tests and tools).
  QImage Snapshot() const;
  bool Animating() const override { return engine_.Animating(); }
  bool Loading() const { return engine_.Loading(); }
  // Frames rendered by the compositor and paints of the widget, counted since creation.
  int64_t FramesRendered() const { return frames_rendered_; }
  int64_t Paints() const { return paints_; }
  // Paints that wrote a dissolve's scattered pixels alone, not the rows they lie in.
  int64_t ScatteredPaints() const { return scattered_paints_; }

 signals:
  // Navigate took the page file at path (the transition is LastChoice()).
  void Navigated(const QString& path);
  // A navigation's page has arrived: its transition starts now (or it was cut in).
  void PageShown();
  // The transition playing has ended; the new page shows alone.
  void TransitionFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double Now() const;
  void UpdateGeometry();
  void WatchParent();
  void WatchFamily(QWidget* parent, bool on);
  void OnResult(pageview::RenderResult result);
  void RequestFrame();
  void ScheduleFrame();
  void RenderFrame();
  // Asks for what the last change of the engine's frame touched to be painted: at once (a frame
  // of a transition) or with the next update.
  void UpdateChanged(bool now);
  void Repaint(const QRegion& region);
  QImage* StoreImage(const QPainter& painter);
  // True when another widget paints into the view's part of the backing store: a child of the
  // view, or a sibling shown over it. (Siblings that show, hide or move are watched as well.)
  bool Overlapped() const;
  // Write the frame's pixels straight into the window's backing store (in view coordinates):
  // the scattered ones, when the rest of their band is known to be there, or a whole part.
  bool WriteScattered(QImage& store, const QRegion& region);
  void WriteRows(QImage& store, const QRect& part);

  pageview::PageViewEngine engine_;
  std::unique_ptr<pageview::RenderWorker> worker_;
  QPointer<QWidget> watched_parent_;
  QTimer frame_timer_;
  double last_frame_ = -1, next_frame_ = 0;
  double frame_interval_ = 0;
  int64_t frames_rendered_ = 0;
  int64_t paints_ = 0;
  int64_t scattered_paints_ = 0;

  // Since the last paint into the window's backing store: what was asked for as whole areas, and
  // the single pixels (frame offsets) a dissolve changed in scattered_band_, when that is all
  // that changed there.
  QRegion pending_;
  std::vector<uint32_t> scattered_;
  QRect scattered_band_;
  // The backing store image the last paint went to (where this view lies in it), and the part of
  // it that holds what the view showed then: there, only what changed since needs writing.
  struct StoreKey {
    const void* store = nullptr;
    const uchar* bits = nullptr;
    QSize size;
    qsizetype bytes_per_line = 0;
    QPoint offset;
    bool operator==(const StoreKey&) const = default;
  };
  StoreKey store_key_;
  QRegion store_holds_;
};

}  // namespace brelinde

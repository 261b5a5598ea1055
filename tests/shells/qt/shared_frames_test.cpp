// A mirror that paints the show view's frames: what each frame changed, and nothing else.
#include "shells/qt/MirrorWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "shells/qt/PageView.h"
#include "show/SlidePages.h"
#include "tests/support/PaintAreas.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestPictures.h"

namespace brelinde {
namespace {

using pageview::testing::MakeSolidJpeg;
using pageview::testing::Near;
using test_support::PaintAreas;
using test_support::TempFolder;

// The show's browser geometry: the view overhangs the window by 2 pixels and a scroll-bar metric.
constexpr int kOverhang = 2 + 17 + 2;

// A mirror of the show window's size beside it, painting the show view's frames.
class SharedFramesTest : public ::testing::Test {
 protected:
  static constexpr int kW = 160, kH = 120;

  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "platform_qt_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);  // lives for the whole program
  }

  SharedFramesTest() {
    window_->resize(kW, kH);
    view_ = new PageView(window_.get());
    view_->setGeometry(-2, -2, kW + kOverhang, kH + kOverhang);
    window_->show();
    mirror_ = std::make_unique<MirrorWindow>(window_.get(), QRect(kW + 10, 0, kW, kH));
    mirror_->UseFramesOf(*view_);
    mirror_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(mirror_.get()));
  }

  std::string Page(int transition, const std::string& name, pageview::testing::Rgb8 c) {
    const std::string meta =
        "<meta http-equiv=Page-Exit content=revealTrans(Duration=0.5,transition=" +
        std::to_string(transition) + ")>";
    const std::string picture = dir_.Write(name + ".jpg", MakeSolidJpeg(kW, kH, c));
    return dir_.Write(name + ".htm", BuildSlidePage(meta, kW, kH, picture, "width=\"100%\""));
  }

  // Navigates and waits for the page to show (the first) or the transition to end.
  void Play(const std::string& path) {
    QSignalSpy shown(view_, &PageView::PageShown);
    QSignalSpy finished(view_, &PageView::TransitionFinished);
    view_->Navigate(path);
    ASSERT_TRUE(shown.wait(5000));
    if (view_->Animating()) {
      ASSERT_TRUE(finished.wait(5000));
    }
    QApplication::processEvents();
  }

  // Pixels where the mirror's backing store differs from the frame the view shows.
  int64_t Mismatches() const {
    const auto* store = dynamic_cast<const QImage*>(mirror_->backingStore()->paintDevice());
    if (!store) return -1;
    const QImage shown = view_->Snapshot();
    int64_t wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) wrong += (store->pixel(x, y) | 0xFF000000u) != shown.pixel(x, y);
    return wrong;
  }

  TempFolder dir_{"brelinde-mirror"};
  std::unique_ptr<QWidget> window_ = std::make_unique<QWidget>();
  PageView* view_ = nullptr;
  std::unique_ptr<MirrorWindow> mirror_;
};

// A wipe's frames repaint the band they change in the mirror as in the view; a paint of the view
// that shows no new frame repaints nothing there.
TEST_F(SharedFramesTest, RepaintsOnlyWhatTheFramesChange) {
  Play(Page(5, "first", {20, 20, 220}));
  PaintAreas paints(mirror_.get());
  Play(Page(5, "red", {220, 20, 20}));
  ASSERT_GE(paints.areas.size(), 5u);
  const int64_t area = int64_t{kW} * kH;
  const size_t small = static_cast<size_t>(std::count_if(
      paints.areas.begin() + 1, paints.areas.end(), [&](int64_t a) { return a <= area / 4; }));
  EXPECT_GE(small, paints.areas.size() - 2) << "of " << paints.areas.size() << " paints";
  EXPECT_EQ(Mismatches(), 0);

  const size_t before = paints.areas.size();
  view_->repaint();
  window_->update();
  QTest::qWait(50);
  EXPECT_EQ(paints.areas.size(), before);
}

// A dissolve's scattered pixels go straight into the mirror's store, and it ends on the frame the
// view shows.
TEST_F(SharedFramesTest, WritesADissolvesPixelsAlone) {
  Play(Page(12, "first", {20, 20, 220}));
  const int64_t scattered = mirror_->ScatteredPaints();
  Play(Page(12, "red", {220, 20, 20}));
  EXPECT_GE(mirror_->ScatteredPaints() - scattered, 5);
  EXPECT_EQ(Mismatches(), 0);
  EXPECT_TRUE(Near(view_->Snapshot().pixel(kW / 2, kH / 2), 0xFFDC1414u, 8));
}

}  // namespace
}  // namespace brelinde

// The mirrors' page fitted to their windows (PageForWindow), and the mirror set over a fake shell.
#include "show/MirrorSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pageview/PageRender.h"
#include "platform/Errors.h"
#include "show/SlidePages.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TestPictures.h"

namespace brelinde {
namespace {

using pageview::testing::MakeSolidJpeg;
using test_support::TempFolder;

// The show's browser geometry: the view overhangs the window by 2 pixels and a scroll-bar metric.
constexpr int kOverhang = 2 + 17 + 2;

struct FitCase {
  std::string name;
  int page_w, page_h;      // the window the page was written for
  int mirror_w, mirror_h;  // the mirror's window
  int picture_w, picture_h;
  pageview::Rect want;  // the picture in the mirror's window
};

class PageForWindowTest : public ::testing::TestWithParam<FitCase> {};

// The page written for the show window, laid out in a mirror: the picture fitted to the mirror
// and centred on it, whatever shape the show window had.
TEST_P(PageForWindowTest, FitsThePictureToTheMirror) {
  const FitCase& c = GetParam();
  TempFolder folder;
  const std::string picture =
      folder.Write("ins1.jpg", MakeSolidJpeg(c.picture_w, c.picture_h, {200, 100, 50}));
  const std::string fit = std::string(FitAttribute(c.page_w, c.page_h, c.picture_w, c.picture_h));
  const std::string page = folder.Write(
      "ins2.htm", BuildSlidePage(TransitionMeta(23), c.page_w, c.page_h, picture, fit));

  const pageview::PageDocument doc = PageForWindow(page, c.mirror_w, c.mirror_h);
  const pageview::PageLayout layout = pageview::LayoutPage(
      doc, c.mirror_w + kOverhang, c.mirror_h + kOverhang, c.picture_w, c.picture_h);
  ASSERT_TRUE(layout.has_picture);
  // View coordinates are 2 pixels off the window's.
  const pageview::Rect got{layout.picture.x - 2, layout.picture.y - 2, layout.picture.width,
                           layout.picture.height};
  EXPECT_EQ(got, c.want);
  EXPECT_EQ(doc.exit.kind, pageview::ExitTransition::Kind::kBlend);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, PageForWindowTest,
    ::testing::Values(
        FitCase{"WideToFourThirds", 1920, 1080, 1024, 768, 1024, 768, {0, 0, 1024, 768}},
        FitCase{"PortraitPictureOnFourThirds", 1920, 1080, 1024, 768, 576, 768, {224, 0, 576, 768}},
        FitCase{"FourThirdsToWide", 1024, 768, 1920, 1080, 1024, 768, {240, 0, 1440, 1080}},
        FitCase{"WideToRotated", 1920, 1080, 1080, 1920, 1024, 768, {0, 555, 1080, 810}}),
    [](const auto& info) { return info.param.name; });

TEST(PageForWindow, LeavesPagesWithoutAPictureAndUnreadablePicturesAlone) {
  TempFolder folder;
  const std::string blank = folder.Write("blank.htm", BuildBlankPage(TransitionMeta(3)));
  const pageview::PageDocument doc = PageForWindow(blank, 1024, 768);
  EXPECT_FALSE(doc.image.has_value());
  EXPECT_FALSE(doc.cell_width.has_value());

  // The picture file is gone: the cell follows the window, the fit stays as written.
  const std::string page = folder.Write(
      "slide.htm",
      BuildSlidePage(TransitionMeta(3), 1920, 1080, folder.File("gone.jpg"), "height=\"100%\""));
  const pageview::PageDocument kept = PageForWindow(page, 1024, 768);
  EXPECT_EQ(kept.cell_width, 1024);
  EXPECT_EQ(kept.cell_height, 768);
  ASSERT_TRUE(kept.image.has_value());
  EXPECT_EQ(kept.image->height, pageview::Length::Percent(100));
  EXPECT_EQ(kept.image->width, pageview::Length{});

  EXPECT_THROW(PageForWindow(folder.File("missing.htm"), 1024, 768), EInOutError);
}

// ---- The mirror set over a fake shell ----------------------------------------------------------

using pageview::Rect;

class FakeView : public MirrorView {
 public:
  Rect bounds;
  pageview::TransitionChoice choice;
  bool animating = false;
  double start = 0;
  std::vector<std::pair<Rect, std::optional<int>>> followed;  // bounds then, the page's cell width
  std::vector<double> synced;

  Rect Bounds() const override { return bounds; }
  void SetBounds(const Rect& r) override { bounds = r; }
  void Follow(pageview::PageDocument page, const pageview::TransitionChoice& c) override {
    followed.emplace_back(bounds, page.cell_width);
    choice = c;
  }
  const pageview::TransitionChoice& LastChoice() const override { return choice; }
  bool Animating() const override { return animating; }
  double TransitionStart() const override { return start; }
  void SyncTransitionStart(double s) override { synced.push_back(s); }
};

class FakeMirror : public Mirror {
 public:
  explicit FakeMirror(const Rect& g) : geometry(g) {}
  Rect geometry;
  std::unique_ptr<FakeView> own;
  MirrorView* frames_of = nullptr;

  Rect Geometry() const override { return geometry; }
  void SetGeometry(const Rect& g) override { geometry = g; }
  MirrorView* View() const override { return own.get(); }
  MirrorView& UseOwnView() override {
    frames_of = nullptr;
    if (!own) own = std::make_unique<FakeView>();
    return *own;
  }
  void UseFramesOf(MirrorView& source) override {
    own.reset();
    frames_of = &source;
  }
};

class FakeMirrorHost : public MirrorHost {
 public:
  Rect window{0, 0, 800, 600};
  FakeView view;
  int fail_number = 0;  // the mirror of this number cannot be made
  std::vector<int> made, placed;
  int arranged = 0;

  FakeMirrorHost() { view.bounds = {-2, -2, 800 + kOverhang, 600 + kOverhang}; }

  Rect ShowWindowGeometry() const override { return window; }
  void SetShowWindowGeometry(const Rect& g) override { window = g; }
  MirrorView& ShowView() override { return view; }
  std::unique_ptr<Mirror> MakeMirror(int number, const Rect& g) override {
    if (number == fail_number) throw EWindowError("no mirror " + std::to_string(number));
    made.push_back(number);
    return std::make_unique<FakeMirror>(g);
  }
  void Placed(Mirror&, int number) override { placed.push_back(number); }
  void Arranged() override { ++arranged; }
};

class MirrorSetTest : public ::testing::Test {
 protected:
  FakeMirror& At(size_t i) { return static_cast<FakeMirror&>(set_.At(i)); }

  FakeMirrorHost host_;
  MirrorSet set_{host_};
};

// The show window goes to the primary monitor, its view grows with it; a mirror on every other
// monitor paints the frames of the first view of its size, or renders with a view of its own
// placed with the show view's overhang.
TEST_F(MirrorSetTest, ArrangesTheShowAndShareFramesBetweenWindowsOfOneSize) {
  set_.Arrange(
      {{0, 0, 1920, 1080}, {{1920, 0, 1920, 1080}, {3840, 0, 1024, 768}, {4864, 0, 1024, 768}}});
  EXPECT_EQ(host_.window, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(host_.view.bounds, (Rect{-2, -2, 1920 + kOverhang, 1080 + kOverhang}));
  ASSERT_EQ(set_.Count(), 3u);
  EXPECT_EQ(At(0).frames_of, &host_.view) << "the show window's size: the show's frames";
  ASSERT_TRUE(At(1).own);
  EXPECT_EQ(At(1).own->bounds, (Rect{-2, -2, 1024 + kOverhang, 768 + kOverhang}));
  EXPECT_EQ(At(2).frames_of, At(1).own.get()) << "the earlier mirror of its size";
  EXPECT_EQ(host_.placed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(host_.arranged, 1);
}

// A screen change: a monitor gone takes its mirror, a resized one gets its own view and the
// page laid out anew for its size; with no monitor at all everything stays as it is.
TEST_F(MirrorSetTest, FollowsTheMonitorsAndLeavesEverythingWithoutOne) {
  TempFolder folder;
  const std::string picture = folder.Write("ins1.jpg", MakeSolidJpeg(64, 48, {1, 2, 3}));
  const std::string page = folder.Write(
      "ins2.htm", BuildSlidePage(TransitionMeta(23), 800, 600, picture, "width=\"100%\""));
  set_.Arrange({{0, 0, 800, 600}, {{800, 0, 800, 600}, {1600, 0, 800, 600}}});
  set_.Navigated(page);
  ASSERT_EQ(set_.Count(), 2u);

  set_.Arrange({{0, 0, 800, 600}, {{800, 0, 1024, 768}}});
  ASSERT_EQ(set_.Count(), 1u);
  ASSERT_TRUE(At(0).own);
  ASSERT_EQ(At(0).own->followed.size(), 1u) << "the page on the screen, laid out for the mirror";
  EXPECT_EQ(At(0).own->followed[0].second, 1024);
  EXPECT_EQ(At(0).own->followed[0].first, (Rect{-2, -2, 1024 + kOverhang, 768 + kOverhang}));

  set_.Arrange({});
  EXPECT_EQ(set_.Count(), 1u);
  EXPECT_EQ(host_.window, (Rect{0, 0, 800, 600}));
  EXPECT_EQ(host_.arranged, 2);
}

// A mirror the system cannot make is no part of the show: the set keeps the ones before it and
// the next screen change tries again.
TEST_F(MirrorSetTest, MirrorThatCannotBeMadeLeavesTheOnesBefore) {
  host_.fail_number = 2;
  const ShowLayout three{{0, 0, 800, 600}, {{800, 0, 640, 480}, {1440, 0, 640, 480}}};
  EXPECT_NO_THROW(set_.Arrange(three));
  EXPECT_EQ(set_.Count(), 1u);
  EXPECT_EQ(host_.placed, std::vector<int>{1});
  EXPECT_EQ(host_.arranged, 1);
  host_.fail_number = 0;
  set_.Arrange(three);
  EXPECT_EQ(set_.Count(), 2u);
  EXPECT_EQ(At(1).frames_of, At(0).own.get());
}

// Navigation: every mirror with a view of its own follows with the show's transition; the
// transitions start in step only while the show's view plays one.
TEST_F(MirrorSetTest, MirrorsFollowTheShowsPagesInStep) {
  TempFolder folder;
  const std::string blank = folder.Write("ins2.htm", BuildBlankPage(TransitionMeta(3)));
  set_.Arrange({{0, 0, 800, 600}, {{800, 0, 640, 480}, {1440, 0, 800, 600}}});
  host_.view.choice.pattern = 7;
  set_.Navigated(blank);
  ASSERT_TRUE(At(0).own);
  ASSERT_EQ(At(0).own->followed.size(), 1u);
  EXPECT_EQ(At(0).own->choice.pattern, 7);
  EXPECT_EQ(At(1).frames_of, &host_.view);

  host_.view.start = 12.5;
  set_.Shown();
  EXPECT_TRUE(At(0).own->synced.empty()) << "no transition plays";
  host_.view.animating = true;
  set_.Shown();
  EXPECT_EQ(At(0).own->synced, std::vector<double>{12.5});
}

}  // namespace
}  // namespace brelinde

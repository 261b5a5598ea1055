#include "shells/qt/MirrorWindow.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace brelinde

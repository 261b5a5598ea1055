/*
 * Pins down the exact HTML the show navigates to. TransitionMeta turns an effect number into a
 * Page-Exit meta element, and only the random effect consumes a draw. BuildBlankPage and
 * BuildSlidePage wrap that element into a black page without margins, and FitAttribute picks
 * whether the picture is stretched to the full width or the full height. Because the expected
 * strings are compared byte for byte, any change to the markup shows up here.
 */
#include "show/SlidePages.h"

#include <gtest/gtest.h>

#include "pageview/TransitionCatalogue.h"
#include "platform/Random.h"

namespace brelinde {
namespace {

const std::string kFade = "<meta http-equiv=Page-Exit content=blendTrans(Duration=3)>";
const std::string kRandomReveal =
    "<meta http-equiv=Page-Exit content=revealTrans(Duration=3,transition=23)>";
std::string Reveal(const std::string& n) {
  return "<meta http-equiv=Page-Exit content=revealTrans(Duration=3,transition=" + n + ")>";
}

TEST(TransitionMeta, ElementForEachKindOfEffect) {
  // The lengths are fixed so that an edit to either constant shows up at once, not only as a later
  // mismatch.
  EXPECT_EQ(kFade.size(), 58u);
  EXPECT_EQ(kRandomReveal.size(), 73u);
  // Any effect except 23 and the random one gives a reveal with the number passed through
  // unchanged, including negatives and INT32_MIN; there is no range check.
  const std::vector<std::pair<int32_t, std::string>> cases = {{0, Reveal("0")},
                                                              {22, Reveal("22")},
                                                              {23, kFade},
                                                              {25, Reveal("25")},
                                                              {99, Reveal("99")},
                                                              {-1, Reveal("-1")},
                                                              {INT32_MIN, Reveal("-2147483648")}};
  for (const auto& [effect, meta] : cases) {
    const uint32_t seed = RandSeed();
    EXPECT_EQ(TransitionMeta(effect), meta) << effect;
    // Seeds compared before and after the call show that these fixed effects take no random draw.
    EXPECT_EQ(RandSeed(), seed) << "effect " << effect << " must draw nothing";
  }
}

TEST(TransitionMeta, RandomEffectFadesExactlyWhenTheDrawIsZero) {
  int fades = 0, reveals = 0;
  // For each seed one Random(23) draw is predicted: 0 gives the fade, anything else the fixed
  // reveal; 2000 seeds make sure both branches occur.
  for (uint32_t seed = 0; seed < 2000; ++seed) {
    SetRandSeed(seed);
    const int32_t draw = Random(23);
    SetRandSeed(seed);
    const std::string meta = TransitionMeta(kEffectRandom);
    EXPECT_EQ(meta, draw == 0 ? kFade : kRandomReveal) << seed;
    (draw == 0 ? fades : reveals)++;
  }
  EXPECT_GT(fades, 0);
  EXPECT_GT(reveals, 0);
}

TEST(BuildBlankPage, IsTheBlackPageWithTheElement) {
  const std::string page = BuildBlankPage(kFade);
  EXPECT_EQ(page, "<html><head>" + kFade +
                      "</head><body oncontextmenu=\"return false;\" "
                      "style=\"margin-top:0;margin-left:0;margin-bottom:0;margin-right:0\" "
                      "bgcolor=\"#000000\"></body></html>");
  // 153 is the length of the fixed text around the element, so an empty element gives exactly 153.
  EXPECT_EQ(page.size(), 153 + kFade.size());
  EXPECT_EQ(BuildBlankPage("").size(), 153u);
}

TEST(BuildSlidePage, ByteForByteWithAPathContainingHash) {
  const std::string meta = Reveal("7");
  const std::string path = "/tmp/a#b/ins1A2B.jpg";
  // The path keeps its '#' unescaped; the table is one pixel larger than the window (1025 x 769),
  // while the cell matches it (1024 x 768).
  const std::string page = BuildSlidePage(meta, 1024, 768, path, "width=\"100%\"");
  EXPECT_EQ(page,
            "<html><head>" + meta +
                "</head><body oncontextmenu=\"return false;\" "
                "style=\"margin-top:0;margin-left:0;margin-bottom:0;margin-right:0\" "
                "bgcolor=\"#000000\"><table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" "
                "width=\"1025\" height=\"769\" style=\"overflow:hidden\"><tr><td width=\"1024\" "
                "height=\"768\" style=\"overflow:hidden\"><div align=\"center\" "
                "style=\"overflow:hidden\"><img src=\"/tmp/a#b/ins1A2B.jpg\" "
                "width=\"100%\"></div></td></tr></table></body></html>");
  EXPECT_EQ(page.find('\n'), std::string::npos);
  // The constant pieces add up to 378 characters.
  EXPECT_EQ(BuildSlidePage("", 1, 1, "", "").size(), 378u + 4u);
}

TEST(FitAttribute, WindowAndPicturePairs) {
  struct Case {
    int32_t w, h, pw, ph;
    std::string_view fit;
  };
  const std::string_view H = "height=\"100%\"", W = "width=\"100%\"";
  EXPECT_EQ(H.size(), 13u);
  EXPECT_EQ(W.size(), 12u);
  // The 576 x 768 rows sit next to the picture's 3:4 shape: 779 x 1038 must give the height and
  // 788 x 1050 the width, which pins the exact boundary.
  const Case cases[] = {
      {1024, 768, 1024, 768, W}, {1366, 768, 1024, 768, H},  {1280, 1024, 1024, 768, W},
      {1280, 1024, 576, 768, H}, {779, 1038, 576, 768, H},   {788, 1050, 576, 768, W},
      {152, 112, 1024, 768, H},  {1920, 1080, 1024, 768, H}, {1920, 1080, 576, 768, H},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitAttribute(c.w, c.h, c.pw, c.ph), c.fit)
        << c.w << "x" << c.h << " " << c.pw << "x" << c.ph;
  }
}

}  // namespace
}  // namespace brelinde

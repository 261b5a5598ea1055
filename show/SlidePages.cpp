/*
 * Builds the HTML that the show's browser view loads: a black blank page, and a slide page holding
 * one centred picture in a table cell of the window's size. Each page carries a Page-Exit element
 * that chooses the transition the view plays when it leaves the page. TransitionMeta turns an
 * effect number into the blend element or into a reveal element carrying that number. FitAttribute
 * chooses which side of the picture is set to 100%.
 */
#include "show/SlidePages.h"

#include <cmath>

#include "pageview/TransitionCatalogue.h"
#include "platform/Random.h"

namespace brelinde {
namespace {

constexpr std::string_view kFadeMeta = "<meta http-equiv=Page-Exit content=blendTrans(Duration=3)>";
constexpr std::string_view kRevealMetaStart =
    "<meta http-equiv=Page-Exit content=revealTrans(Duration=3,transition=";
constexpr std::string_view kRevealMetaEnd = ")>";

constexpr std::string_view kHead = "<html><head>";
constexpr std::string_view kBody =
    "</head><body oncontextmenu=\"return false;\" "
    "style=\"margin-top:0;margin-left:0;margin-bottom:0;margin-right:0\" bgcolor=\"#000000\">";
constexpr std::string_view kBlankEnd = "</body></html>";
constexpr std::string_view kTableStart =
    "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" width=\"";
constexpr std::string_view kHeightAttr = "\" height=\"";
constexpr std::string_view kCellStart = "\" style=\"overflow:hidden\"><tr><td width=\"";
constexpr std::string_view kDivStart =
    "\" style=\"overflow:hidden\"><div align=\"center\" style=\"overflow:hidden\">";
constexpr std::string_view kImgStart = "<img src=\"";
constexpr std::string_view kImgSrcEnd = "\" ";
constexpr std::string_view kSlideEnd = "></div></td></tr></table></body></html>";

constexpr std::string_view kFitHeight = "height=\"100%\"";
constexpr std::string_view kFitWidth = "width=\"100%\"";

// The number is written as given, with no range check.
std::string RevealMeta(int32_t number) {
  std::string meta(kRevealMetaStart);
  meta += std::to_string(number);
  meta += kRevealMetaEnd;
  return meta;
}

}  // namespace

std::string TransitionMeta(int32_t effect) {
  if (effect == kEffectFade) return std::string(kFadeMeta);
  if (effect == kEffectRandom) {
    // Only this branch draws. A draw of zero gives the fade; any other draw gives a reveal with
    // kRevealRandom.
    return Random(kRevealPatternCount) == 0 ? std::string(kFadeMeta) : RevealMeta(kRevealRandom);
  }
  return RevealMeta(effect);
}

std::string BuildBlankPage(std::string_view meta) {
  std::string page;
  page.reserve(kHead.size() + meta.size() + kBody.size() + kBlankEnd.size());
  page += kHead;
  page += meta;
  page += kBody;
  page += kBlankEnd;
  return page;
}

// Window 1280x720: a 1000x1000 picture gives 720/1000*1000 = 720, less than 1280, so it is fitted
// by height. A 3000x1000 picture gives 2160, so it is fitted by width.
std::string_view FitAttribute(int32_t w, int32_t h, int32_t picture_width, int32_t picture_height) {
  // The quotient first, then the product, as the original computed it in extended precision;
  // nearbyint rounds an exact half to the even neighbour.
  const long double quotient =
      static_cast<long double>(h) / static_cast<long double>(picture_height);
  const long double width_at_height = quotient * static_cast<long double>(picture_width);
  const long double d = std::nearbyint(width_at_height);
  // A rounded width exactly equal to w is not narrower, so it gives the width fit.
  return d < static_cast<long double>(w) ? kFitHeight : kFitWidth;
}

std::string BuildSlidePage(std::string_view meta, int32_t w, int32_t h,
                           std::string_view picture_file, std::string_view fit) {
  std::string page;
  // The reserve is only a size hint; the string grows past it if needed.
  page.reserve(400 + meta.size() + picture_file.size());
  page += kHead;
  page += meta;
  page += kBody;
  page += kTableStart;
  // The table is one pixel wider and taller than the cell. Widening to 64 bits keeps w + 1 from
  // overflowing at the int32 limit.
  page += std::to_string(static_cast<int64_t>(w) + 1);
  page += kHeightAttr;
  page += std::to_string(static_cast<int64_t>(h) + 1);
  page += kCellStart;
  page += std::to_string(w);
  page += kHeightAttr;
  page += std::to_string(h);
  page += kDivStart;
  page += kImgStart;
  page += picture_file;
  page += kImgSrcEnd;
  // The fit attribute goes inside the img tag, which kSlideEnd closes.
  page += fit;
  page += kSlideEnd;
  return page;
}

}  // namespace brelinde

#include "shells/qt/Monitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brelinde {
namespace {

struct ArrangeCase {
  std::string name;
  std::vector<Monitor> monitors;
  MonitorLayout want;
};

class ArrangeMonitorsTest : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangeMonitorsTest, PutsTheShowOnThePrimaryAndAMirrorOnEveryOther) {
  EXPECT_EQ(ArrangeMonitors(GetParam().monitors), GetParam().want);
}

const QRect kLeft(0, 0, 1920, 1080), kRight(1920, 200, 1024, 768), kTop(0, -900, 1600, 900);

INSTANTIATE_TEST_SUITE_P(
    Layouts, ArrangeMonitorsTest,
    ::testing::Values(
        ArrangeCase{"NoMonitor", {}, {}},
        ArrangeCase{"AllWithoutArea", {{QRect(0, 0, 0, 0), true}, {QRect(5, 5, 0, 10), false}}, {}},
        ArrangeCase{"One", {{kLeft, false}}, {kLeft, {}}},
        ArrangeCase{"PrimarySecond", {{kLeft, false}, {kRight, true}}, {kRight, {kLeft}}},
        ArrangeCase{"NonePrimaryTakesTheFirst",
                    {{kRight, false}, {kLeft, false}, {kTop, false}},
                    {kRight, {kLeft, kTop}}},
        ArrangeCase{
            "WithoutAreaLeftOut", {{QRect(0, 0, 0, 0), true}, {kRight, false}}, {kRight, {}}},
        // Two outputs showing the same picture: one window.
        ArrangeCase{"Clones", {{kLeft, false}, {kLeft, true}, {kRight, false}}, {kLeft, {kRight}}},
        // A smaller clone at the same origin lies under the larger one's window; its primary
        // flag goes to that one.
        ArrangeCase{"SmallerCloneInside",
                    {{kLeft, false}, {QRect(0, 0, 1024, 768), true}, {kRight, false}},
                    {kLeft, {kRight}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brelinde

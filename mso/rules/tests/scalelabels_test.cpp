// The labels around a knob: on their pointer angles where they are clear of
// each other, spread along the ring just enough where they crowd.
#include "analogscale.h"
#include "scalelabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quelb::mso;

namespace {

struct Placed {
    double x, y;
};

Placed onRing(double angle, double radius)
{
    const double a = angle * 3.1415927 / 180;
    return {radius * std::cos(a), -radius * std::sin(a)};
}

TEST(ScaleLabels, ClearanceOfTwoInkBoxes)
{
    const ScaleLabel digit{0, 5, 6}, wide{0, 15, 6};
    EXPECT_EQ(InkClearance(digit, 0, 0, digit, 8, 0), 3);    // side by side
    EXPECT_EQ(InkClearance(digit, 0, 0, wide, 0, 10), 4);    // one above the other
    EXPECT_EQ(InkClearance(digit, 0, 0, wide, 12, 9), 3);    // diagonal: the wider space counts
    EXPECT_EQ(InkClearance(wide, 0, 0, wide, 10, 2), -4);    // overlapping
}

// The seconds knob's labels, ink a digit wide per digit, on the window's ring.
std::vector<ScaleLabel> secondsScale(double digitWidth, double height)
{
    const char *texts[] = {"500", "200", "100", "50", "20", "10", "5", "2", "1", "500", "200", "100",
                           "50",  "20",  "10",  "5",  "2",  "1",  "500", "200", "100", "ns", "2", "1"};
    std::vector<ScaleLabel> labels;
    for (int i = 0; i < TimebaseKnobPositions; ++i)
        labels.push_back({KnobPointerAngle(i, TimebaseKnobPositions),
                          digitWidth * static_cast<double>(std::string(texts[i]).size()), height});
    return labels;
}

TEST(ScaleLabels, CrowdedLabelsSpreadJustEnough)
{
    const double radius = 830 / 15.0;
    // The gap is a blank of the font and a pixel for rounding.
    struct Case {
        const char *font;
        double digitWidth, height, gap;
        double farthest;   // degrees a label may move
    } cases[] = {
        {"narrow digits", 5, 6, 3.5, 7.5},   // each label stays in its own position's sector
        {"wide digits", 6, 7, 3.86, 15},
    };
    for (const Case &c : cases) {
        const std::vector<ScaleLabel> labels = secondsScale(c.digitWidth, c.height);
        const std::vector<double> angles = SpreadScaleLabels(labels, radius, c.gap);
        ASSERT_EQ(angles.size(), labels.size()) << c.font;
        for (size_t i = 0; i < angles.size(); ++i) {
            EXPECT_LE(std::abs(angles[i] - labels[i].angle), c.farthest) << c.font << " label " << i;
            if (i > 0) {
                EXPECT_LT(angles[i - 1], angles[i]) << c.font << " label " << i << " keeps its place in the order";
            }
            const Placed p = onRing(angles[i], radius);
            for (size_t j = i + 1; j < angles.size(); ++j) {
                const Placed q = onRing(angles[j], radius);
                EXPECT_GE(InkClearance(labels[i], p.x, p.y, labels[j], q.x, q.y), c.gap)
                    << c.font << " labels " << i << " and " << j;
            }
        }
    }
}

TEST(ScaleLabels, LabelsClearOfTheCrowdKeepTheirAngles)
{
    const double radius = 830 / 15.0;
    const std::vector<ScaleLabel> volts = {{22.5, 11, 6}, {67.5, 11, 6},   {112.5, 29, 6},
                                           {157.5, 29, 6}, {202.5, 29, 6}, {337.5, 11, 6}};
    const std::vector<double> voltsAngles = SpreadScaleLabels(volts, radius, 3.5);
    for (size_t i = 0; i < volts.size(); ++i)
        EXPECT_EQ(voltsAngles[i], volts[i].angle) << "volts label " << i;

    const std::vector<ScaleLabel> seconds = secondsScale(5, 6);
    const std::vector<double> angles = SpreadScaleLabels(seconds, radius, 3.5);
    // Down the sides the labels stand one above the other with room between.
    for (const size_t i : {0, 10, 11, 12, 13, 23})
        EXPECT_EQ(angles[i], seconds[i].angle) << i;
    // At the bottom "500" and "100" (ns) make room for the "200" between them.
    EXPECT_LT(angles[18], seconds[18].angle);
    EXPECT_GT(angles[20], seconds[20].angle);
}

TEST(ScaleLabels, ARingTooSmallForItsLabelsEnds)
{
    const std::vector<ScaleLabel> labels(12, ScaleLabel{0, 30, 10});
    EXPECT_EQ(SpreadScaleLabels(labels, 10, 5).size(), labels.size());
}

} // namespace

// Trigger matchers on crafted samples.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "capture/trigger.h"

namespace quelb {
namespace {

using Bytes = std::vector<uint8_t>;
struct Step { uint8_t mask, value; };

// The step count is the vector's size, so an empty vector gives a zero-step trigger, not a
// disabled one (that is -1).
std::unique_ptr<CaptureState> withSteps(const std::vector<Step> &steps)
{
    auto cs = std::make_unique<CaptureState>();
    cs->triggerStepCount = static_cast<int32_t>(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        cs->triggerMasks[i] = steps[i].mask;
        cs->triggerValues[i] = steps[i].value;
    }
    return cs;
}

int32_t find(CaptureState &cs, const Bytes &block)
{
    return FindTrigger(cs, block.data(), static_cast<uint32_t>(block.size()));
}

struct StepCase {
    const char *name;
    std::vector<Step> steps;
    Bytes samples;
    int32_t expected;
};

TEST(FindTrigger, StepSequences)
{
    // A match returns the offset just past the sample that meets the last step. In "2 has bit 0
    // clear", sample 1 meets step 0, and the 2 at index 3 meets step 1, giving 4. With zero steps
    // the result is 0, before any sample.
    const std::vector<StepCase> cases = {
        {"bit 0 high then low", {{0x01, 0x01}, {0x01, 0x00}}, {0, 1, 1, 1, 0}, 5},
        {"2 has bit 0 clear", {{0x01, 0x01}, {0x01, 0x00}}, {0, 1, 1, 2, 0}, 4},
        {"a sample meeting neither step restarts", {{0x03, 0x01}, {0x03, 0x02}, {0x03, 0x03}}, {1, 0, 2, 3}, -1},
        {"the breaking sample is not tried as step 0",
         {{0x0F, 0x01}, {0x0F, 0x02}, {0x0F, 0x03}}, {1, 2, 1, 2, 3}, -1},
        {"step 0 may keep holding while step 1 is awaited", {{0x0F, 0x01}, {0x0F, 0x02}}, {1, 0x11, 2}, 3},
        {"no step meets", {{0xFF, 0x42}}, {1, 2, 3}, -1},
        {"zero steps match at once", {}, {7, 7}, 0},
        {"mask 0 meets the first sample", {{0x00, 0x00}}, {9}, 1},
    };
    for (const auto &c : cases) {
        auto cs = withSteps(c.steps);
        EXPECT_EQ(find(*cs, c.samples), c.expected) << c.name;
    }
}

TEST(FindTrigger, NoTriggerAndEmptyBlock)
{
    // A step count of -1 turns the trigger off, so even a non-empty block gives -1. An empty block
    // gives -1 while steps are set.
    CaptureState cs;
    cs.triggerStepCount = -1;
    EXPECT_EQ(find(cs, {0, 1, 2}), -1);
    auto steps = withSteps({{0x01, 0x01}});
    EXPECT_EQ(find(*steps, {}), -1);
    EXPECT_EQ(find(*steps, {1}), 1);
}

TEST(FindTrigger, SequenceCarriesIntoTheNextBlock)
{
    auto cs = withSteps({{0xFF, 0xA0}, {0xFF, 0xA1}, {0xFF, 0xA2}});
    // The 0xA0 at the block's end leaves the matcher waiting at step 1. In the next block, 0xA0
    // keeps step 0 holding, 0xA1 meets step 1 and 0xA2 at index 2 completes the sequence. The
    // offset, 3, counts from the new block's start.
    EXPECT_EQ(find(*cs, {0, 0, 0xA0}), -1);
    EXPECT_EQ(cs->triggerStep, 1);
    // Step 0 must hold until step 1 comes, also across the boundary.
    EXPECT_EQ(find(*cs, {0xA0, 0xA1, 0xA2, 0}), 3);
}

// Two-byte samples from analog counts (logic byte 0).
Bytes analog(const std::vector<int> &counts)
{
    Bytes b;
    for (int c : counts) {
        b.push_back(0);
        b.push_back(static_cast<uint8_t>(c));
    }
    return b;
}

std::unique_ptr<CaptureState> edge(uint8_t mode, uint32_t level)
{
    // One mask-0 step, so only the analog edge decides. The arm state starts at 255 for mode 1 and
    // at 0 otherwise.
    auto cs = withSteps({{0, 0}});
    cs->analogTriggerMode = mode;
    cs->analogTriggerLevel = level;
    cs->analogArmState = mode == 1 ? 255 : 0;
    return cs;
}

int32_t find16(CaptureState &cs, const Bytes &block)
{
    return FindTrigger16(cs, block.data(), static_cast<uint32_t>(block.size()));
}

struct EdgeCase {
    const char *name;
    uint8_t mode;
    uint32_t level;
    std::vector<int> counts;
    int32_t expected;
};

TEST(FindTrigger16, AnalogEdges)
{
    // Trace of the first case: 130 does not arm, 125 is below 126 and arms, 129 is above 128 and
    // fires at the fourth sample, reported as 9. A byte never exceeds 255 or falls below 0, so
    // those two levels never fire.
    const std::vector<EdgeCase> cases = {
        {"rising arms below level-2, fires above level", 1, 128, {130, 127, 125, 129, 0}, 9},
        {"rising never armed by 127", 1, 128, {127, 129, 127, 129, 127, 129, 0}, -1},
        {"falling arms above level+2, fires below level", 2, 128, {126, 131, 128, 127, 0}, 9},
        {"falling never armed by 130", 2, 128, {130, 120, 130, 120, 0}, -1},
        {"rising at level 255 never fires", 1, 255, {0, 255, 0, 255, 0}, -1},
        {"falling at level 0 never fires", 2, 0, {0, 255, 0, 255, 0}, -1},
        {"rising at level 1: every sample arms", 1, 1, {200, 2, 0}, 5},
        {"mode 3 acts as a falling edge", 3, 128, {200, 100, 0}, 5},
        // The last sample counts only when the matcher was armed in the block.
        {"last sample unseen while unarmed", 1, 128, {130, 125}, -1},
        {"last sample seen once armed", 1, 128, {125, 129}, 5},
    };
    for (const auto &c : cases) {
        auto cs = edge(c.mode, c.level);
        EXPECT_EQ(find16(*cs, analog(c.counts)), c.expected) << c.name;
    }
}

TEST(FindTrigger16, ArmedStateCarriesIntoTheNextBlock)
{
    auto cs = edge(1, 128);
    // The 125 arms the matcher and the two 100s leave it armed. The next block's 140, its second
    // sample, fires without re-arming and is reported as 5.
    EXPECT_EQ(find16(*cs, analog({125, 100, 100})), -1);
    EXPECT_EQ(find16(*cs, analog({100, 140, 0})), 5);
}

TEST(FindTrigger16, StepTriggerOnLogicBytesAndGates)
{
    auto cs = withSteps({{0x01, 0x01}, {0x01, 0x00}});
    // Analog bytes that would meet the steps must be ignored.
    const Bytes block = {0, 1, 1, 0, 1, 0, 0, 1};
    // The logic bytes 0, 1, 1, 0 meet step 0 at the second sample and step 1 at the fourth, so the
    // result is 8, past the whole block.
    EXPECT_EQ(find16(*cs, block), 8);

    auto pending = withSteps({{0x00, 0x00}});
    pending->preFillPending = 0x80;
    EXPECT_EQ(find16(*pending, block), -1);

    auto off = edge(1, 128);
    // Disabling the steps also stops the analog edge, which would otherwise arm on 100 and fire on
    // 200.
    off->triggerStepCount = -1;
    EXPECT_EQ(find16(*off, analog({100, 200, 200})), -1);
}

} // namespace
} // namespace quelb

/*
 * Checks the capture-settings helpers with table-driven cases, and no window or pod is involved.
 * It covers which rates a measured maximum allows and which rate code stays selected. It covers
 * how size-list entries map to sample counts in whole blocks, and how 32 trigger conditions become
 * two bytes per step. It also covers how a stored setting becomes a rate code.
 */
#include "capturesettings.h"

#include <gtest/gtest.h>

using namespace quelb::instrument;

namespace {
std::vector<std::string_view> texts(const std::vector<Rate> &rates)
{
    std::vector<std::string_view> out;
    for (const Rate &r : rates)
        out.push_back(r.text);
    return out;
}
} // namespace

TEST(CaptureSettings, RateListIsLimitedByTheMeasuredMaximum)
{
    // The rows give the demo flag, the measured maximum, the stored rate, the list length, the
    // first label and the code kept. With max 127 the list starts at 12 Msps and a stored 247 is
    // pulled down to 127. With max 0 all nine rates are listed but nothing is selected.
    const struct { bool demo; uint8_t max, rate; size_t entries; const char *first; uint8_t selected; } cases[] = {
        {false, 127, 247, 7, "12 Msps", 127},  // stored rate faster than the stored maximum
        {false, 87, 27, 6, " 8 Msps", 27},
        {false, 17, 27, 1, " 1 Msps", 17},     // 1 Msps maximum forces 1 Msps
        {true, 127, 247, 9, "24 Msps", 247},   // demo mode lists everything
        {false, 0, 0, 9, "24 Msps", 0},        // speed test passed nothing: no selection
        {false, 100, 87, 0, "", 87},           // unknown maximum: empty list
    };
    for (const auto &c : cases) {
        const auto listed = listedRates(c.demo, c.max);
        ASSERT_EQ(listed.size(), c.entries) << int(c.max);
        if (c.entries > 0) {
            EXPECT_EQ(listed.front().text, c.first);
        }
        EXPECT_EQ(limitedRateCode(c.rate, c.max, listed), c.selected) << int(c.max);
    }
    // Single-digit rates carry a leading space so every label has the same width.
    EXPECT_EQ(texts(listedRates(false, 0)),
              (std::vector<std::string_view>{"24 Msps", "16 Msps", "12 Msps", " 8 Msps", " 6 Msps",
                                             " 4 Msps", " 3 Msps", " 2 Msps", " 1 Msps"}));
    EXPECT_EQ(rateCodeOfText(" 8 Msps"), 87);
    // A label matches only exactly, leading space included, and an unmatched text gives code 0.
    EXPECT_EQ(rateCodeOfText("8 Msps"), 0);
}

TEST(CaptureSettings, SizeEntriesAreMillionsRoundedUpToWholeBlocks)
{
    // Sizes are whole blocks of 65536 samples: 2 million is 30.5 blocks, which rounds up to 31
    // blocks, or 2031616 samples.
    const struct { int entry; int32_t samples; } cases[] = {
        {1, 1048576}, {2, 2031616}, {3, 3014656}, {4, 4063232}, {8, 8060928}, {10, 10027008}, {16, 16056320},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sizeEntrySamples(c.entry - 1), c.samples) << c.entry;
        EXPECT_EQ(sizeEntryOf(c.samples), c.entry - 1) << c.entry; // a refill selects the same entry
    }
    // 5963776 is 91 blocks. 5 million needs 77 blocks and fits, but 6 million needs 92 and does
    // not, so there are five entries.
    EXPECT_EQ(sizeEntryCount(5963776), 5);
    // 655360 is exactly 10 blocks, which matches no entry.
    EXPECT_EQ(sizeEntryOf(655360), -1);

    // The cap is made whole blocks, so the last offered entry always fits under it.
    EXPECT_EQ(usableMaxSamples(5963776 + 1000), 5963776);
    EXPECT_EQ(usableMaxSamples(0xFFFFFFFF), 0x7FFF0000);
    for (uint32_t max : {5963776u, 5000000u + 65536u, 0xFFFFFFFFu}) {
        const int32_t usable = usableMaxSamples(max);
        EXPECT_LE(sizeEntrySamples(sizeEntryCount(usable) - 1), usable) << max;
    }
}

TEST(CaptureSettings, TriggerPatternsFromConditions)
{
    TriggerTable conditions{}, patterns{};
    patterns.fill(0xEE);
    conditions[0] = High;         // step 1, signal 0
    conditions[3] = Low;          // step 1, signal 3
    conditions[8 + 7] = Low;      // step 2, signal 7
    conditions[16 + 2] = Rise;    // edges from a file act as don't care
    conditions[24 + 5] = High;
    conditions[24 + 6] = Fall;
    BuildTriggerPatterns(conditions, 4, patterns);
    // Each step has two bytes: a mask of the signals that must match, then their levels. Step 1 is
    // mask 0x09 (signals 0 and 3) and value 0x01 (only signal 0 high). Step 4 keeps only signal 5,
    // with mask and value 0x20.
    const uint8_t expected[8] = {0x09, 0x01, 0x80, 0x00, 0x00, 0x00, 0x20, 0x20};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(patterns[i], expected[i]) << i;
    EXPECT_EQ(patterns[8], 0xEE); // beyond the steps: untouched

    const struct { uint8_t from, to; } cycle[] = {{DontCare, High}, {High, Low}, {Low, DontCare}, {Rise, DontCare}, {Fall, DontCare}};
    for (const auto &c : cycle)
        EXPECT_EQ(nextTriggerCondition(c.from), c.to) << int(c.from);
}

TEST(CaptureSettings, StoredRateCodesOutsideAByteReadAsZero)
{
    // Rounding is half to even (86.5 gives 86, 87.5 gives 88), and anything that rounds outside 0
    // to 255 reads as 0.
    const struct { double stored; uint8_t code; } cases[] = {
        {87, 87}, {247, 247}, {86.5, 86}, {87.5, 88}, {255.4, 255}, {255.5, 0}, {256, 0},
        {-1, 0}, {-0.4, 0}, {1e30, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(storedRateCode(c.stored), c.code) << c.stored;
}

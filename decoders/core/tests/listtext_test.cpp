#include "decodecore/listtext.h"

#include <gtest/gtest.h>

namespace quelb::decode {
namespace {

std::string text(const std::vector<ListPiece> &row)
{
    std::string s;
    for (const auto &p : row)
        s += p.text;
    return s;
}

TEST(ListText, HeadersAndRows)
{
    EXPECT_EQ(listHeader(true), "       Sample    7 6 5 4 3 2 1 0  HEX  Time ");
    EXPECT_EQ(listHeader(false), "       Sample    7 6 5 4 3 2 1 0  HEX  ");
    const struct {
        int64_t index;
        uint8_t value;
        ListMarks marks;
        double ns;
        bool internal;
        const char *row;
    } cases[] = {
        {5, 0xA5, {4, 0, 0}, 41.667, true, "    0000000005   1 0 1 0 0 1 0 1 A5 0000000042 ns"},
        {5, 0x05, {4, 0, 0}, 41.667, false, "    0000000005   0 0 0 0 0 1 0 1  5  "},
        {11, 0, {10, 0, 0}, 62.5, true, "    0000000011   0 0 0 0 0 0 0 0  0 0000000063 ns"},
        {9, 0, {10, 0, 0}, 62.5, true, "    0000000009   0 0 0 0 0 0 0 0  0 -0000000063 ns"},
        {7, 0xFF, {7, 7, 7}, 0, true, "TOX 0000000007   1 1 1 1 1 1 1 1 FF 0000000000 ns"},
        // Large times keep every digit.
        {2147483647, 1, {0, 0, 0}, 1000, true, "    2147483647   0 0 0 0 0 0 0 1  1 2147483647000 ns"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(listRow(c.index, c.value, c.marks, c.ns, c.internal)), c.row) << c.row;
}

TEST(ListText, MarkerAndBitInks)
{
    // The trigger that is also the X cursor: a T in the trigger's ink, a
    // blank, an X in the X cursor's ink, a blank, before the sample number.
    const auto row = listRow(4, 0x80, {4, 4, 9}, 41.667, true);
    ASSERT_GE(row.size(), 12u);
    EXPECT_EQ(row[0].text, "T");
    EXPECT_EQ(row[0].ink, static_cast<int>(ListInk::Trigger));
    EXPECT_EQ(row[1].text, " ");
    EXPECT_EQ(row[2].text, "X");
    EXPECT_EQ(row[2].ink, static_cast<int>(ListInk::CursorX));
    EXPECT_EQ(row[3].text.substr(0, 1), " ");
    EXPECT_EQ(row[4].text, " 1");
    EXPECT_EQ(row[4].ink, 7); // bit 7 in signal 7's colour
    EXPECT_EQ(row[11].ink, 0);
    // Bit 7 stands in the eighteenth column, under the header's 7.
    EXPECT_EQ(listHeader(true).find('7'), 17u);
    EXPECT_EQ((row[0].text + row[1].text + row[2].text + row[3].text + row[4].text).size(), 18u);
}

} // namespace
} // namespace quelb::decode

// The logger's view rules: mappings with the layout's numbers, status lines,
// list rows and the printed listing's pages.
#include "viewrules.h"

#include <gtest/gtest.h>

namespace quelb::logger {
namespace {

using logfile::makeLocalTime;

// Splits off whole days with floor and reads the remainder as hours, minutes and seconds, so every
// time text in the expected strings reads like 10:00:07.
std::string hms(logfile::LocalTime t)
{
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::hh_mm_ss c{t - day};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(c.hours().count()), int(c.minutes().count()),
                  int(c.seconds().count()));
    return text;
}

class ViewRules : public ::testing::Test {
protected:
    // Record i holds the byte i, CH1 1.5, CH2 -10 and a time i seconds after 10:00:00; single
    // tests overwrite one record before the call they check.
    void SetUp() override
    {
        records = std::make_unique<logfile::LogRecords>();
        for (int i = 0; i < 200; ++i) {
            records->LogData[i] = static_cast<uint8_t>(i);
            records->LogCH1[i] = 1.5f;
            records->LogCH2[i] = -10.0f;
            records->LogTime[i] = makeLocalTime(2026, 12, 14, 10, 0, 0) + std::chrono::seconds(i);
        }
    }
    // Joins the runs' text so a row's whole line can be compared while its colours are checked run
    // by run.
    static std::string text(const ListRow &row)
    {
        std::string all;
        for (const TextRun &run : row)
            all += run.text;
        return all;
    }
    std::unique_ptr<logfile::LogRecords> records;
};

TEST_F(ViewRules, MappingsPlaceRecordsOnTheLayoutsNumbers)
{
    // Width 5895 and zoom 64 put record 100 at 2947.5, rounded half to even to 2948; record 101
    // lands at 3011.5 → 3012, record 54 at 3.5 → 4, and record 53 at -60.5 falls left of the box.
    ViewState view{.LoggedSamples = 200, .CenterSample = 100, .Zoom = 64};
    EXPECT_EQ(PixelToSample(view, 5895, 2947), 100);
    EXPECT_EQ(SampleToPixel(view, 5895, 100), 2948);
    EXPECT_EQ(SampleToPixel(view, 5895, 101), 3012);
    EXPECT_EQ(SampleToPixel(view, 5895, 200), -1); // not loaded
    EXPECT_EQ(SampleToPixel(view, 5895, 54), 4);
    EXPECT_EQ(SampleToPixel(view, 5895, 53), -1); // left of the box
    EXPECT_EQ(PixelToSample(view, 5895, 0), 54);
    EXPECT_EQ(PixelToSample(view, 5895, 5895), 146);

    // Height 3015 gives h = floor(2915 / 24) = 121 and an offset of 55.5 → 56, so bit 0 high is 56
    // + 121 = 177 and bit 7 high is 56 + 2541 + 121 = 2718.
    const struct { uint8_t byte; int bit; int y; } bitCases[] = {{1, 0, 177}, {0, 0, 298}, {0x80, 7, 2718}, {0, 7, 2839}};
    for (const auto &c : bitCases)
        EXPECT_EQ(BitLevelToY(3015, c.byte, c.bit), c.y) << c.bit;
    // Height 3255 gives 12 twips per value and an offset of 92, so byte b sits at 3163 - 12b.
    const struct { uint8_t byte; int y; } valueCases[] = {{0, 3163}, {128, 1627}, {255, 103}};
    for (const auto &c : valueCases)
        EXPECT_EQ(ValueToY(3255, c.byte), c.y) << int(c.byte);

    // The edges: a click at the very left with the centre at 0, no records.
    view.CenterSample = 0;
    // Pixel 0 maps to record -46 here, which is clamped to 0; index -1 is not loaded, so its y is
    // -1.
    EXPECT_EQ(PixelToSample(view, 5895, 0), 0);
    EXPECT_EQ(SampleBitToY(view, *records, 3015, -1, 0), -1);
    EXPECT_EQ(SampleValueToY(view, *records, 3255, 3), ValueToY(3255, 3));
    // With no records the last index is -1, so both the pixel mapping and the row hit return -1.
    view.LoggedSamples = 0;
    EXPECT_EQ(PixelToSample(view, 5895, 2000), -1);
    EXPECT_EQ(ListRowAt(view, 100, 20), -1);

    // Zooming in doubles until 2000 is reached, so 2048 stays; zooming out halves down to 1, which
    // stays.
    const struct { int16_t from, in, out; } zooms[] = {{1024, 2048, 512}, {2048, 2048, 1024}, {2, 4, 1}, {1, 2, 1}};
    for (const auto &z : zooms) {
        EXPECT_EQ(ZoomedIn(z.from), z.in) << z.from;
        EXPECT_EQ(ZoomedOut(z.from), z.out) << z.from;
    }
}

TEST_F(ViewRules, StatusLinesShowCentreCursorsAndTheirDifference)
{
    ViewState view{.LoggedSamples = 200, .CenterSample = 10, .CursorX = 7, .CursorO = 10};
    records->LogData[7] = 0xA5;
    // Record 10 now comes 4 seconds after record 7: X-O reads -3 samples, 165 - 10 = 155 and -4
    // seconds, while a zero time gets a space in place of the sign.
    records->LogTime[10] = records->LogTime[7] + std::chrono::seconds(4);
    const auto lines = HeaderLines(view, *records, hms);
    EXPECT_EQ(lines[0], "Center   Sample#:0010 Value:010= AH 10:00:11");
    EXPECT_EQ(lines[1], "X Cursor Sample#:0007 Value:165=A5H 10:00:07");
    EXPECT_EQ(lines[2], "O Cursor Sample#:0010 Value:010= AH 10:00:11");
    EXPECT_EQ(lines[3], "X-O      Samples:-0003 Value:155 Time:-4sec");

    view.CursorO = 7;
    EXPECT_EQ(HeaderLines(view, *records, hms)[3], "X-O      Samples:0000 Value:000 Time: 0sec");
    // Cursors at -1 are printed as -0001 but read record 0 through the clamp.
    view.CursorX = view.CursorO = -1; // stays inside the arrays
    EXPECT_EQ(HeaderLines(view, *records, hms)[1].substr(0, 22), "X Cursor Sample#:-0001");
}

TEST_F(ViewRules, ListShowsFifteenRowsFromTheCentreWithCursorMarks)
{
    // Rows run from the centre to the last loaded record or fifteen rows, whichever comes first:
    // 10 records from 8 give 2 rows.
    const struct { int16_t count, centre; int rows; const char *first; } cases[] = {
        {10, 0, 10, "  0000"}, {10, 8, 2, "  0008"}, {100, 50, 15, "  0050"}};
    for (const auto &c : cases) {
        const auto rows = ListRows({.LoggedSamples = c.count, .CenterSample = c.centre, .CursorX = -1, .CursorO = -1},
                                   *records, hms);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows) << c.count << "/" << c.centre;
        EXPECT_EQ(text(rows[0]).substr(0, 6), c.first);
    }

    records->LogData[5] = 0x0A;
    // Both cursors on one record give an O run, an X run and a dark blue row; the default colour
    // mode keeps each bit's trace colour.
    ViewState view{.LoggedSamples = 10, .CenterSample = 5, .CursorX = 5, .CursorO = 5};
    auto rows = ListRows(view, *records, hms);
    EXPECT_EQ(text(rows[0]), "OX0005   0 0 0 0 1 0 1 0   A     1.50   -10.00   10:00:05");
    EXPECT_EQ(rows[0][0].colour, kDarkRed);
    EXPECT_EQ(rows[0][1].colour, kDarkGreen);
    EXPECT_EQ(rows[0][2].colour, kDarkBlue);       // the number
    EXPECT_EQ(rows[0][3].colour, kTraceColors[7]); // bit 7 in its colour
    EXPECT_EQ(rows[0].back().colour, kDarkBlue);   // the time
    // Colour mode 0 paints every run of a cursor's row in that cursor's colour and other rows
    // black.
    view.ColorMode = 0;
    view.CursorO = 6;
    rows = ListRows(view, *records, hms);
    EXPECT_EQ(text(rows[0]).substr(0, 2), "X ");
    for (size_t k = 1; k < rows[0].size(); ++k)
        EXPECT_EQ(rows[0][k].colour, kDarkGreen) << k;
    EXPECT_EQ(rows[1][0].text, "O ");
    EXPECT_EQ(rows[2][1].colour, kBlack);

    // A click below the last row of 5 records takes the last one.
    EXPECT_EQ(ListRowAt({.LoggedSamples = 5}, 20 * 12, 20), 4);
    EXPECT_EQ(ListRowAt({.LoggedSamples = 5, .CenterSample = 1}, 20 * 1.4, 20), 2);
}

TEST_F(ViewRules, ListingPrintsFiftyOneRowsAPageAndStopsAtTheLog)
{
    PrintSource source{*records, 200, "14/12/2026", "/logs/a.log", {"a", "b", "c", "d", "e", "f", "g", "h"}, hms};
    // A page is 16 header lines plus up to 51 rows: 0 to 120 gives 51, 51 and 19 rows; 0 to 51
    // spills one row onto a second page; 5 to 4 still gives one header-only page.
    const struct { int first, last; std::vector<size_t> rows; } cases[] = {
        {0, 120, {51, 51, 19}}, {190, 250, {10}}, {5, 4, {0}}, {0, 50, {51}}, {0, 51, {51, 1}}};
    for (const auto &c : cases) {
        const auto pages = PrintLogRows(source, c.first, c.last);
        ASSERT_EQ(pages.size(), c.rows.size()) << c.first << "-" << c.last;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_EQ(pages[p].size(), 16 + c.rows[p]) << c.first << "-" << c.last << " page " << p;
            EXPECT_EQ(pages[p][3], "Page Number " + std::to_string(p + 1));
        }
    }
    const auto header = PrintLogPageHeader(source, 1);
    EXPECT_EQ(header[0], "Quelb Data Logger");
    EXPECT_EQ(header[1], "14/12/2026");
    EXPECT_EQ(header[2], "/logs/a.log");
    EXPECT_EQ(header[5], "Signal 0 Name: a");
    EXPECT_EQ(header[12], "Signal 7 Name: h");
    EXPECT_EQ(PrintLogRows(source, 190, 250)[0].back().substr(0, 6), " 00199");

    records->LogData[7] = 0xA5;
    // Five-digit record number, the bits from 7 down, the decimal value and the hex right-aligned
    // in three places.
    EXPECT_EQ(PrintRow(source, 7), " 00007          1 0 1 0 0 1 0 1    165     A5    10:00:07");
}

} // namespace
} // namespace quelb::logger

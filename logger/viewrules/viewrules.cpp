/*
 * Maps between the view's records and the layout's twip positions, and builds the texts the window
 * and the printout show. The view state (record count, centre, zoom, cursors, colour mode) drives
 * every mapping. A record's x is offset from the box middle by zoom twips per record, and bit
 * levels and byte values get their y from the box height. Indexes that may fall outside the record
 * arrays go through ArrayIndex before any read, while printed numbers keep the value given. The
 * listing is built as pages of lines, each page starting with PrintLogPageHeader's lines followed
 * by PrintRow lines.
 */
#include "viewrules.h"

#include "numtext.h"

#include <algorithm>
#include <cmath>

namespace quelb::logger {
namespace {

using numtext::format;
using numtext::formatText;
using numtext::hex;
using numtext::roundHalfEven;

// Saturates before converting, so 40000 becomes 32767.
int16_t toInt16(double value) { return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0)); }

// Loaded means 0 through LoggedSamples - 1, so with no records nothing is loaded.
bool loaded(const ViewState &view, int index) { return index >= 0 && index <= view.LoggedSamples - 1; }

// Reads the clamped index, so a cursor at -1 shows record 0; byte 10 gives " Value:010= AH " and
// then the time.
std::string valuePart(const logfile::LogRecords &records, int record, const TimeText &longTime)
{
    const int i = ArrayIndex(record);
    const uint8_t byte = records.LogData[i];
    return " Value:" + format(byte, "000") + "=" + formatText(hex(byte), "@@") + "H " + longTime(records.LogTime[i]);
}

std::string bits(uint8_t byte, int bit)
{
    return (byte >> bit & 1) ? " 1" : " 0";
}

} // namespace

const char *const kListHeader = " Sample  7 6 5 4 3 2 1 0  HEX    CH1     CH2     Time ";

// Doubling stops once the zoom reaches 2000, so 1024 goes to 2048 and stays there; halving stops
// at 1.
int16_t ZoomedIn(int16_t zoom) { return zoom < 2000 ? static_cast<int16_t>(zoom * 2) : zoom; }
int16_t ZoomedOut(int16_t zoom) { return zoom > 1 ? static_cast<int16_t>(zoom / 2) : zoom; }

int ArrayIndex(int index) { return std::clamp(index, 0, logfile::kArraySize - 1); }

// Uses float and rounds half up. The box's left edge is the centre minus half the records that
// fit, and x adds x / zoom records. The result is clamped to 0 and to the last loaded record, so
// with no records it is -1.
int16_t PixelToSample(const ViewState &view, int16_t width, int16_t x)
{
    const float zoom = view.Zoom;
    const float span = static_cast<float>(width) / zoom;
    const float left = static_cast<float>(view.CenterSample) - span / 2.0f;
    const float offset = static_cast<float>(x) / zoom;
    const float sum = left + offset;
    float s = std::floor(sum + 0.5f);
    if (s < 0)
        s = 0;
    const float last = static_cast<float>(view.LoggedSamples - 1);
    return toInt16(s > last ? last : s);
}

int16_t SampleToPixel(const ViewState &view, int16_t width, int16_t index)
{
    if (!loaded(view, index))
        return -1;
    // The product is formed in 32 bits so a large zoom times a distant record does not wrap in 16
    // bits; a position half-way between twips rounds to even.
    const int32_t product = static_cast<int32_t>(view.Zoom) * (index - view.CenterSample);
    const double x = roundHalfEven(width / 2.0 + product);
    return x < 0 || x > width ? -1 : toInt16(x);
}

int16_t BitLevelToY(int16_t height, uint8_t byte, int bit)
{
    // The box holds eight bands of 3h twips, with h taken from the height minus 100, and the
    // leftover is split evenly above and below. Within bit b's band a 1 sits h below the band's
    // top and a 0 sits 2h below it.
    const int h = static_cast<int>(std::floor((height - 100) / 24.0));
    const int offset = static_cast<int>(roundHalfEven((height - 24.0 * h) / 2.0));
    return static_cast<int16_t>(offset + 3 * h * bit + ((byte >> bit & 1) ? h : 2 * h));
}

int16_t ValueToY(int16_t height, uint8_t byte)
{
    // 256 steps of h twips: value 0 sits offset above the bottom edge and 255 sits 255h higher.
    const int h = static_cast<int>(std::floor((height - 100) / 256.0));
    const int offset = static_cast<int>(roundHalfEven((height - 256.0 * h) / 2.0));
    return static_cast<int16_t>(height - offset - h * byte);
}

int16_t SampleBitToY(const ViewState &view, const logfile::LogRecords &records, int16_t height, int16_t index,
                     int bit)
{
    if (!loaded(view, index))
        return -1;
    const int16_t y = BitLevelToY(height, records.LogData[ArrayIndex(index)], bit);
    // Returns -1 when the record is not loaded or its y falls outside 0..height.
    return y < 0 || y > height ? -1 : y;
}

int16_t SampleValueToY(const ViewState &view, const logfile::LogRecords &records, int16_t height, int16_t index)
{
    if (!loaded(view, index))
        return -1;
    const int16_t y = ValueToY(height, records.LogData[ArrayIndex(index)]);
    return y < 0 || y > height ? -1 : y;
}

std::array<std::string, 4> HeaderLines(const ViewState &view, const logfile::LogRecords &records,
                                       const TimeText &longTime)
{
    // The cursors are clamped only for reading records; their printed numbers and their difference
    // use the raw values.
    const int x = ArrayIndex(view.CursorX), o = ArrayIndex(view.CursorO);
    // The count of the time difference is printed with "sec"; a value of zero or more gets a space
    // in place of a sign.
    const auto seconds = (records.LogTime[x] - records.LogTime[o]).count();
    return {
        "Center   Sample#:" + format(view.CenterSample, "0000") + valuePart(records, view.CenterSample, longTime),
        "X Cursor Sample#:" + format(view.CursorX, "0000") + valuePart(records, view.CursorX, longTime),
        "O Cursor Sample#:" + format(view.CursorO, "0000") + valuePart(records, view.CursorO, longTime),
        "X-O      Samples:" + format(view.CursorX - view.CursorO, "0000") + " Value:" +
            format(records.LogData[x] - records.LogData[o], "000") + " Time:" + (seconds >= 0 ? " " : "") +
            std::to_string(seconds) + "sec",
    };
}

std::vector<ListRow> ListRows(const ViewState &view, const logfile::LogRecords &records, const TimeText &longTime)
{
    std::vector<ListRow> rows;
    const bool colour = view.ColorMode != 0;
    // Rows start at the centre, never below 0, and stop at the last loaded record or after
    // kListRows rows.
    for (int i = std::max<int>(view.CenterSample, 0); i <= view.LoggedSamples - 1 && i < view.CenterSample + kListRows;
         ++i) {
        ListRow row;
        uint32_t rowColour = kBlack;
        // Both cursors give an O run and an X run on a dark blue row; X alone gives dark green and
        // O alone dark red; otherwise the row is black. The mark is always two characters.
        const bool x = i == view.CursorX, o = i == view.CursorO;
        if (x && o) {
            row.push_back({"O", kDarkRed});
            row.push_back({"X", kDarkGreen});
            rowColour = kDarkBlue;
        } else if (x) {
            row.push_back({"X ", kDarkGreen});
            rowColour = kDarkGreen;
        } else if (o) {
            row.push_back({"O ", kDarkRed});
            rowColour = kDarkRed;
        } else {
            row.push_back({"  ", kBlack});
        }
        const uint8_t byte = records.LogData[i];
        row.push_back({format(i, "0000") + "  ", rowColour});
        // In colour mode each bit takes its trace colour and the hex and channel run takes bit 0's
        // colour; otherwise every run takes the row colour.
        for (int b = 7; b >= 0; --b)
            row.push_back({bits(byte, b), colour ? kTraceColors[b] : rowColour});
        row.push_back({"  " + formatText(hex(byte), "@@") + "     " + format(records.LogCH1[i], "##0.00") + "   " +
                           format(records.LogCH2[i], "##0.00"),
                       colour ? kTraceColors[0] : rowColour});
        row.push_back({"   " + longTime(records.LogTime[i]), rowColour});
        rows.push_back(std::move(row));
    }
    return rows;
}

int16_t ListRowAt(const ViewState &view, double y, double lineHeight)
{
    // Row r is centred at r + 0.5 lines, so y is shifted half a line before dividing. y 28 with
    // 20-twip lines from centre 1 gives 1.9, rounded to 2, and the result is clamped to the loaded
    // records.
    const double r = (y - lineHeight / 2) / lineHeight + view.CenterSample;
    return toInt16(roundHalfEven(std::clamp(r, 0.0, static_cast<double>(view.LoggedSamples - 1))));
}

std::vector<std::string> PrintLogPageHeader(const PrintSource &source, int pageNumber)
{
    // Sixteen lines: title, date, file name, page number, blank, the eight signal names, blank and
    // the two column headings.
    std::vector<std::string> lines{"Quelb Data Logger", source.shortDate, source.logFileName,
                                   "Page Number " + std::to_string(pageNumber), ""};
    for (int n = 0; n < 8; ++n)
        lines.push_back("Signal " + std::to_string(n) + " Name: " + source.names[n]);
    lines.push_back("");
    lines.push_back("Sample  Signal: 7 6 5 4 3 2 1 0    Dec    HEX    Time");
    lines.push_back("------          - - - - - - - -    ---    ---    --------------");
    return lines;
}

std::string PrintRow(const PrintSource &source, int record)
{
    const int i = ArrayIndex(record);
    const uint8_t byte = source.records.LogData[i];
    // The record number is printed as given, while the data is read through the clamp.
    std::string row = " " + format(record, "00000") + std::string(9, ' ');
    for (int b = 7; b >= 0; --b)
        row += bits(byte, b);
    return row + "    " + format(byte, "000") + "    " + formatText(hex(byte), "@@@") + "    " +
           source.longTime(source.records.LogTime[i]);
}

std::vector<std::vector<std::string>> PrintLogRows(const PrintSource &source, int first, int last)
{
    // The first page exists before the loop, so a range with first after last still returns one
    // header-only page.
    std::vector<std::vector<std::string>> pages{PrintLogPageHeader(source, 1)};
    int counter = 0;
    for (int i = first; i <= last; ++i) {
        pages.back().push_back(PrintRow(source, i));
        ++counter;
        // Stops at the requested last record or the last loaded one before a new page can open, so
        // no page is left without rows.
        if (i == last || i >= source.LoggedSamples - 1)
            break;
        // After kRowsPerPage rows the counter resets, and the new page is numbered from the page
        // count.
        if (counter > kRowsPerPage - 1) {
            counter = 0;
            pages.push_back(PrintLogPageHeader(source, static_cast<int>(pages.size()) + 1));
        }
    }
    return pages;
}

} // namespace quelb::logger

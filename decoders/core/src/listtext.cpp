/*
 * Builds the listing view: a header and, for each sample, pieces with their own inks: trigger and
 * cursor markers, the index, bits 7 down to 0, the hex value and, with the internal clock, the
 * time from the trigger.
 */
#include "decodecore/listtext.h"

#include "numtext.h"

namespace quelb::decode {

std::string listHeader(bool internalClock)
{
    // The internal-clock header adds the Time column that only those rows fill.
    return internalClock ? "       Sample    7 6 5 4 3 2 1 0  HEX  Time " : "       Sample    7 6 5 4 3 2 1 0  HEX  ";
}

std::vector<ListPiece> listRow(int64_t index, uint8_t value, const ListMarks &marks, double nsPerSample,
                               bool internalClock)
{
    const auto ink = [](ListInk i) { return static_cast<int>(i); };
    std::vector<ListPiece> row;
    row.push_back({index == marks.trigger ? "T" : " ", ink(ListInk::Trigger)});
    row.push_back({index == marks.cursorO ? "O" : " ", ink(ListInk::CursorO)});
    row.push_back({index == marks.cursorX ? "X" : " ", ink(ListInk::CursorX)});
    row.push_back({" " + numtext::format(static_cast<double>(index), "0000000000") + "  ", ink(ListInk::Black)});
    for (int bit = 7; bit >= 0; --bit)
        row.push_back({(value >> bit) & 1 ? " 1" : " 0", bit});
    std::string tail = " " + numtext::formatText(numtext::hex(value), "@@") + " ";
    if (internalClock) {
        // Samples and steps in double: a product in 32 bits would overflow.
        const double ns = (static_cast<double>(index) - static_cast<double>(marks.trigger)) * nsPerSample;
        tail += numtext::format(ns, "0000000000") + " ns";
    } else {
        tail += " ";
    }
    row.push_back({tail, ink(ListInk::Black)});
    return row;
}

} // namespace quelb::decode

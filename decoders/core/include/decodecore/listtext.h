#pragma once
// The sample list's texts: its header and one row per sample, as coloured
// pieces printed one after another.
#include <cstdint>
#include <string>
#include <vector>

namespace quelb::decode {

// What colour a piece is printed in.
enum class ListInk : int8_t {
    Black = -1,
    Trigger = -2, // the T marker
    CursorO = -3, // the O marker
    CursorX = -4, // the X marker
    // 0..7: the trace colour of that signal
};

struct ListPiece {
    std::string text;
    int ink; // a ListInk value, or 0..7 for a signal's trace colour
};

struct ListMarks {
    int64_t trigger = 0;
    int64_t cursorX = 0;
    int64_t cursorO = 0;
};

// With the internal clock the list has a time column.
std::string listHeader(bool internalClock);

// Row of sample `index` holding `value`: markers, the ten-digit sample
// number, the bits 7..0, the byte in hex and, with the internal clock, the
// time from the trigger in whole ns (nsPerSample 0: an unknown rate, times 0).
std::vector<ListPiece> listRow(int64_t index, uint8_t value, const ListMarks &marks, double nsPerSample,
                               bool internalClock);

} // namespace quelb::decode

#pragma once
// The reference waveform: the lowest and highest converter count of each of
// 2000 screen columns, kept in "QVref.txt" as one "min,max" line per column.
// The file lives in the current directory, which others may write to, so it
// is read as outside input: never through a symbolic link, never anything but
// a regular file, at most 2000 short lines of numbers.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quelb::scope {

constexpr int ReferenceColumnCount = 2000;
constexpr int32_t ReferenceNoSample = 256;   // a column that showed no sample
constexpr size_t ReferenceLineLimit = 32;     // characters of one line, without its end
inline constexpr const char *ReferenceFileName = "QVref.txt";

struct ReferenceColumns {
    std::array<int32_t, ReferenceColumnCount> min{};
    std::array<int32_t, ReferenceColumnCount> max{};
};

// Keeps the columns of a redraw; columns beyond them hold no sample, so that
// a reference saved from a narrower trace ends where that trace ended.
void KeepColumns(ReferenceColumns &kept, std::span<const uint32_t> min, std::span<const uint32_t> max);

// The file's text: 2000 lines "min,max", each ended by CR LF.
std::string ReferenceText(const ReferenceColumns &columns);
// The columns of a file's text; none unless its first 2000 lines each hold two
// 32-bit numbers separated by a comma, in at most 32 characters (what follows
// line 2000 is not read). `whole`: the text is the file's end (a last line
// without its end counts).
std::optional<ReferenceColumns> ParseReference(std::string_view text, bool whole);

// Reads the file; all zeros when it is missing or cannot be used.
ReferenceColumns ReadReferenceFile(const char *name = ReferenceFileName);
// Writes a new file and puts it in place of the old one; on failure the old
// file stays as it was.
bool WriteReferenceFile(const ReferenceColumns &columns, const char *name = ReferenceFileName);

// The columns a reference is drawn over on a trace `width` columns wide: the
// first and last of 1 .. width - 1 with data; none without data. Columns from
// 2000 on hold none.
struct ColumnRange {
    int first = 0;
    int last = 0;
};
std::optional<ColumnRange> ReferenceRange(const ReferenceColumns &columns, int width);

// A stored count as the trace takes it: 256 (no sample) stays, anything else
// is limited to 0..255.
uint32_t ReferenceCount(int32_t stored);

// Columns from one sample of the reference to the next when zoomed in: 1024
// over ⌊samplesPerPixel × 1024⌋, that at least 1.
float ReferenceStep(double samplesPerPixel);

} // namespace quelb::scope

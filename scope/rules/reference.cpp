/*
 * Stores reference traces as text, one "min,max" line per column ending CR LF. KeepColumns copies
 * captured column values, capped at ReferenceNoSample. ReferenceText and WriteReferenceFile write
 * the columns out. ReadReferenceFile and ParseReference read them back from a bounded read, and
 * any error gives default columns. ReferenceRange, ReferenceCount and ReferenceStep serve the
 * drawing.
 */
#include "reference.h"

#include "file_io.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace quelb::scope {

namespace {

// The longest text 2000 lines of numbers can take.
constexpr size_t ReadLimit = ReferenceColumnCount * (ReferenceLineLimit + 2);

// The whole text must be a decimal within int32 range. "+12" gives 12, while "+-3", "", "12x" and
// "2147483648" are rejected.
std::optional<int32_t> number(std::string_view text)
{
    // A number takes one sign: the conversion would take a minus after the plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

void KeepColumns(ReferenceColumns &kept, std::span<const uint32_t> min, std::span<const uint32_t> max)
{
    // Only the columns present in all three are copied; larger values become ReferenceNoSample,
    // and later columns are filled with it.
    const size_t n = std::min({min.size(), max.size(), kept.min.size()});
    for (size_t i = 0; i < n; ++i) {
        kept.min[i] = static_cast<int32_t>(std::min<uint32_t>(min[i], ReferenceNoSample));
        kept.max[i] = static_cast<int32_t>(std::min<uint32_t>(max[i], ReferenceNoSample));
    }
    std::fill(kept.min.begin() + static_cast<std::ptrdiff_t>(n), kept.min.end(), ReferenceNoSample);
    std::fill(kept.max.begin() + static_cast<std::ptrdiff_t>(n), kept.max.end(), ReferenceNoSample);
}

std::string ReferenceText(const ReferenceColumns &columns)
{
    std::string text;
    text.reserve(ReadLimit);
    for (int i = 0; i < ReferenceColumnCount; ++i)
        text += std::to_string(columns.min[i]) + "," + std::to_string(columns.max[i]) + "\r\n";
    return text;
}

std::optional<ReferenceColumns> ParseReference(std::string_view text, bool whole)
{
    ReferenceColumns columns;
    for (int i = 0; i < ReferenceColumnCount; ++i) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is accepted only when the text is not cut short; setting end
        // to the last index makes remove_prefix consume the rest.
        if (end == std::string_view::npos) {
            if (!whole || line.empty())
                return std::nullopt;
            end = text.size() - 1;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t comma = line.find(',');
        // The length limit is checked after the CR is removed.
        if (line.size() > ReferenceLineLimit || comma == std::string_view::npos)
            return std::nullopt;
        const auto low = number(line.substr(0, comma));
        const auto high = number(line.substr(comma + 1));
        if (!low || !high)
            return std::nullopt;
        columns.min[static_cast<size_t>(i)] = *low;
        columns.max[static_cast<size_t>(i)] = *high;
        // Any text after the last column is ignored.
        text.remove_prefix(end + 1);
    }
    return columns;
}

ReferenceColumns ReadReferenceFile(const char *name)
{
    const InputFile file(name, InputFile::Links::Refuse);
    if (!file.isOpen())
        return {};
    std::vector<uint8_t> bytes(ReadLimit);
    bytes.resize(file.readAt(0, bytes));
    // If the file is longer than ReadLimit, the read may have cut the last line, so an
    // unterminated last line is refused.
    const bool whole = bytes.size() < ReadLimit || file.size() == bytes.size();
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return ParseReference(text, whole).value_or(ReferenceColumns{});
}

bool WriteReferenceFile(const ReferenceColumns &columns, const char *name)
{
    ReplacingFile file(name);
    if (!file.isOpen())
        return false;
    file.write(ReferenceText(columns));
    return file.commit();
}

std::optional<ColumnRange> ReferenceRange(const ReferenceColumns &columns, int width)
{
    const int end = std::min(width, ReferenceColumnCount);
    std::optional<ColumnRange> range;
    // Column 0 is never part of the range, and only min is checked for a sample.
    for (int c = 1; c < end; ++c) {
        if (columns.min[static_cast<size_t>(c)] == ReferenceNoSample)
            continue;
        if (!range)
            range = ColumnRange{c, c};
        range->last = c;
    }
    return range;
}

uint32_t ReferenceCount(int32_t stored)
{
    if (stored == ReferenceNoSample)
        return ReferenceNoSample;
    // Stored values are clamped to 0..255, while ReferenceNoSample passes through unchanged.
    return static_cast<uint32_t>(std::clamp(stored, 0, 255));
}

float ReferenceStep(double samplesPerPixel)
{
    // The zoom is rounded down to 1/1024 steps; 2.5 samples per pixel gives 2560 and a step of
    // 0.4, and a zoom below 1 counts as 1, which gives a step of 1024.
    const double zoom = std::floor(samplesPerPixel * 1024.0);
    return static_cast<float>(1024.0 / std::max(zoom, 1.0));
}

} // namespace quelb::scope

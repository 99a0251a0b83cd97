/*
 * Edits the generator's pattern in place and moves ranges of it through scratch files. Every write
 * into the pattern goes through the shared:: helpers, and every range read from a file is checked
 * against the current pattern before any sample is written. saveRange writes an 8-byte
 * little-endian header of first and last index, followed by the samples. restoreRange and
 * pasteRange read that layout back through readBack; they differ only in where the samples land
 * and how many fit.
 */
#include "generator/pattern_editing.h"

#include "buffers.h"
#include "file_io.h"
#include "little_endian.h"
#include "shared_pattern.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace quelb::generator {
namespace {

constexpr int kBitsPerSample = 8;

struct SampleRange {
    uint32_t first;
    uint32_t last;
    uint32_t count() const { return last - first + 1; }
};

// Limits both ends to the pattern, then orders them.
SampleRange limitedRange(size_t capacity, int32_t first, int32_t last)
{
    // Callers pass a non-empty pattern. E.g. with capacity 1000, (-5, 2000) gives 0..999 and (700,
    // 300) gives 300..700.
    const int64_t top = static_cast<int64_t>(capacity) - 1;
    const auto limit = [top](int32_t index) {
        return static_cast<uint32_t>(std::clamp<int64_t>(index, 0, top));
    };
    const uint32_t a = limit(first);
    const uint32_t b = limit(last);
    return {std::min(a, b), std::max(a, b)};
}

// The stored range of an opened scratch file, ordered; nullopt when the
// header is short or either index lies outside the pattern. The files are
// outside input: a range that does not fit is refused, not bent to fit.
constexpr size_t kScratchHeaderBytes = 8;

std::optional<SampleRange> readStoredRange(const InputFile &file, size_t capacity)
{
    std::array<uint8_t, kScratchHeaderBytes> header{};
    // A short header, as from an empty or cut file, refuses the whole file.
    if (file.readAt(0, header) != header.size())
        return std::nullopt;
    const auto first = static_cast<int32_t>(readLe32(&header[0]));
    const auto last = static_cast<int32_t>(readLe32(&header[4]));
    const auto fits = [capacity](int32_t index) { return index >= 0 && static_cast<size_t>(index) < capacity; };
    if (!fits(first) || !fits(last))
        return std::nullopt;
    // E.g. a header of 10 and 4 gives 4..10, 7 samples.
    return SampleRange{static_cast<uint32_t>(std::min(first, last)), static_cast<uint32_t>(std::max(first, last))};
}

struct Placement {
    uint32_t at;
    uint32_t count;
};

// Reads a scratch file's samples into the pattern where `place` puts the
// stored range; the number of samples read.
template <typename Place>
uint32_t readBack(std::span<uint8_t> pattern, const char *fileName, Place place)
{
    const InputFile file(fileName, InputFile::Links::Refuse);
    if (!file.isOpen())
        return 0;
    const std::optional<SampleRange> stored = readStoredRange(file, pattern.size());
    if (!stored)
        return 0;
    // The place callback decides where the samples go and how many. The count never reaches past
    // the pattern: for restore because both stored ends fit, for paste because it is cut.
    const Placement placement = place(*stored);
    // Through a private chunk: the generation worker may be reading the pattern.
    constexpr uint32_t kChunk = 1u << 20;
    std::vector<uint8_t> chunk(std::min(placement.count, kChunk));
    uint32_t done = 0;
    while (done < placement.count) {
        const uint32_t want = std::min(placement.count - done, kChunk);
        // Samples start after the header. A file shorter than its header claims gives a short
        // read, which ends the loop with only the samples present written.
        const size_t got = file.readAt(kScratchHeaderBytes + done, std::span<uint8_t>(chunk.data(), want));
        shared::copyIn(pattern.data() + placement.at + done, chunk.data(), got);
        // E.g. 3000000 samples go in chunks of 1048576, 1048576 and 902848.
        done += static_cast<uint32_t>(got);
        if (got < want)
            break;
    }
    return done;
}

} // namespace

std::span<uint8_t> currentPattern()
{
    const BufferView view = logicView();
    if (view.data == nullptr)
        return {};
    return {view.data, view.samples};
}

bool setData(std::span<uint8_t> pattern, uint32_t index, uint8_t value)
{
    if (index >= pattern.size())
        return false;
    shared::store(pattern[index], value);
    return true;
}

bool setBlockData(std::span<uint8_t> pattern, uint32_t a, uint32_t b, uint8_t signal, bool level)
{
    if (a >= pattern.size() || b >= pattern.size() || signal >= kBitsPerSample)
        return false;
    // E.g. a = 9, b = 5 and signal 3: samples 5 to 9 get bit 0x08 set or cleared.
    const auto block = pattern.subspan(std::min(a, b), std::max(a, b) - std::min(a, b) + 1);
    shared::setBits(block, static_cast<uint8_t>(1u << signal), level);
    return true;
}

bool saveRange(std::span<const uint8_t> pattern, const char *fileName, int32_t first, int32_t last)
{
    if (pattern.empty())
        return false;
    // Ends out of range are clamped here, not refused as they are when the stored range is read
    // back.
    const SampleRange range = limitedRange(pattern.size(), first, last);
    ScratchFile file(fileName);
    if (!file.isOpen())
        return false;
    std::array<uint8_t, 8> header{};
    writeLe32(&header[0], range.first);
    writeLe32(&header[4], range.last);
    // The header goes first; false when either write fails.
    return file.writeAll(header.data(), header.size()) &&
           file.writeAll(pattern.data() + range.first, range.count());
}

uint32_t restoreRange(std::span<uint8_t> pattern, const char *fileName)
{
    // Both stored ends were checked against this pattern, so the full count fits at its first
    // index.
    return readBack(pattern, fileName, [](SampleRange stored) { return Placement{stored.first, stored.count()}; });
}

uint32_t pasteRange(std::span<uint8_t> pattern, const char *fileName, int32_t position)
{
    if (pattern.empty())
        return 0;
    // A single position clamped as a range; e.g. -3 becomes 0.
    const uint32_t at = limitedRange(pattern.size(), position, position).first;
    return readBack(pattern, fileName, [&](SampleRange stored) {
        // E.g. with pattern size 1000, position 990 and 50 stored samples, only 10 are pasted.
        return Placement{at, std::min<uint32_t>(stored.count(), static_cast<uint32_t>(pattern.size() - at))};
    });
}

} // namespace quelb::generator

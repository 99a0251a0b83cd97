/*
 * Edits a pattern buffer through the selection held in an EditState, which carries the selection
 * ends, the channel and the clipboard length. The commands that write clamp or set the selection,
 * call SaveUndo over the range they will change, and only then call the block write or the paste,
 * so that an undo covers the whole write. WriteClock builds the clock's levels a chunk at a time,
 * each byte being the mask or zero, and hands them with the mask to copyBits. StoredCopyLength
 * reads the bounds held in a "copy" file to size a paste's undo.
 */
#include "editcommands.h"

#include "safeopen.h"
#include "waveformtools.h"

#include "shared_pattern.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace quelb::siggen {
namespace {

// The value saturates instead of wrapping: 3000000000 gives 2147483647.
int32_t toInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

void ClampSelection(EditState &edit, int32_t numberOfSamples)
{
    // An empty pattern gives a top of 0, which keeps std::clamp's low bound no higher than its
    // high bound; 1000 samples give 0 to 999.
    const int32_t top = std::max(numberOfSamples - 1, 0);
    edit.SelectionStart = std::clamp(edit.SelectionStart, 0, top);
    edit.SelectionEnd = std::clamp(edit.SelectionEnd, 0, top);
}

void SetSelectionLevel(EditState &edit, int32_t numberOfSamples, bool level)
{
    ClampSelection(edit, numberOfSamples);
    SaveUndo(edit.SelectionStart, edit.SelectionEnd);
    SetBlockData(static_cast<uint32_t>(edit.SelectionStart), static_cast<uint32_t>(edit.SelectionEnd),
                 static_cast<uint8_t>(edit.SelectedChannel), level ? 1 : 0);
}

void CopySelection(EditState &edit)
{
    edit.HighlightAllChannels = true;
    Copy(edit.SelectionStart, edit.SelectionEnd);
    // The length is inclusive and does not depend on the order of the ends: 10 and 4 give 7. The
    // difference is taken in 64 bits so that extreme ends do not overflow.
    edit.ClipboardLength =
        toInt32(std::abs(static_cast<int64_t>(edit.SelectionStart) - static_cast<int64_t>(edit.SelectionEnd)) + 1);
}

void PasteAtSelection(EditState &edit, int32_t numberOfSamples)
{
    const int64_t start = edit.SelectionStart;
    // The selection end becomes start plus the length: start 100 with length 7 gives 107.
    edit.SelectionEnd = toInt32(start + edit.ClipboardLength);
    // The undo covers what the paste writes, also a "copy" left by an earlier run.
    const int64_t covered = std::max<int64_t>(int64_t{edit.ClipboardLength} + 1, StoredCopyLength(numberOfSamples));
    SaveUndo(edit.SelectionStart, toInt32(start + covered - 1));
    Paste(edit.SelectionStart);
}

void SelectEntireWave(EditState &edit, int32_t numberOfSamples)
{
    edit.SelectionStart = 0;
    edit.SelectionEnd = numberOfSamples - 1;
}

void WriteClock(std::span<uint8_t> pattern, int signal, double period, double samplePeriod, bool invert)
{
    // A signal outside 0 to 7 has no bit in a byte, so nothing is written.
    if (signal < 0 || signal > 7)
        return;
    // One pass over the pattern: the clock's levels for a chunk of samples,
    // then the chunk's bytes take them in one shared write.
    constexpr int64_t Chunk = 4096;
    constexpr size_t Store = 16; // each run's levels as whole 16-byte stores
    // The extra Store bytes take the 16-byte stores that run past the chunk's end.
    std::array<uint8_t, Chunk + Store> levels;
    const auto mask = static_cast<uint8_t>(1u << signal);
    // The multiplication repeats the mask in all eight bytes: a mask of 0x04 gives
    // 0x0404040404040404.
    const uint64_t high = uint64_t{mask} * 0x0101010101010101ull;
    const auto size = static_cast<int64_t>(pattern.size());
    ClockWalk walk(period, samplePeriod, invert ? 1 : 0);
    for (int64_t at = 0; at < size; at += Chunk) {
        const int64_t end = std::min(size, at + Chunk);
        // The bytes stored past a run's end are the next run's, which overwrites them.
        walk.walkTo(end, [into = levels.data(), at, high](int64_t first, int64_t last, int level) {
            const uint64_t wide = level != 0 ? high : 0;
            for (int64_t n = first; n <= last; n += Store) {
                std::memcpy(into + (n - at), &wide, sizeof wide);
                std::memcpy(into + (n - at) + sizeof wide, &wide, sizeof wide);
            }
        });
        generator::shared::copyBits(pattern.data() + at, levels.data(), static_cast<size_t>(end - at), mask);
    }
}

void CreateClock(const EditState &edit, std::span<uint8_t> pattern, double period, double samplePeriod, bool invert)
{
    // The whole pattern is saved to undo, because a clock rewrites every sample.
    SaveUndo(0, static_cast<int32_t>(pattern.size()) - 1);
    WriteClock(pattern, edit.SelectedChannel, period, samplePeriod, invert);
}

void CreatePulse(EditState &edit, int32_t start, int32_t end, int32_t next, bool high)
{
    edit.SelectionEnd = end;
    SaveUndo(start, end);
    // A negative end reads as an index past the buffer: refused whole.
    SetBlockData(static_cast<uint32_t>(start), static_cast<uint32_t>(end), static_cast<uint8_t>(edit.SelectedChannel),
                 high ? 1 : 0);
    // After the write, both ends move to next, where the following pulse starts.
    edit.SelectionStart = next;
    edit.SelectionEnd = next;
}

int64_t StoredCopyLength(int64_t capacity)
{
    const int fd = toolkit::OpenRegularFile("copy", toolkit::OpenFor::Read, toolkit::Links::Refuse);
    if (fd < 0)
        return 0;
    std::array<uint8_t, 8> header{};
    const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(header.size()))
        return 0;
    const auto word = [&header](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(header[at + i]) << (8 * i);
        // The signed cast makes a word with its top bit set negative, so it fails the range check.
        return static_cast<int64_t>(static_cast<int32_t>(value));
    };
    const int64_t first = word(0);
    const int64_t last = word(4);
    const auto fits = [capacity](int64_t index) { return index >= 0 && index < capacity; };
    if (!fits(first) || !fits(last))
        return 0;
    return std::abs(last - first) + 1;
}

} // namespace quelb::siggen

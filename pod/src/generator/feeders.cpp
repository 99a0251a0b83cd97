/*
 * Cuts a pattern into fixed-size blocks for the generation worker and keeps the progress counters
 * that the status call reads. GenerationProgress is rewound when a pass starts and counted down by
 * confirmed writes. PatternFeeder walks the pattern by offset and rewinds the progress at each new
 * pass when looping. LoopWindow keeps length and read position in one atomic word that the worker
 * steps forward and ChangeBufferLength replaces.
 */
#include "generator/feeders.h"

#include "shared_pattern.h"

#include <algorithm>

namespace quelb::generator {

void GenerationProgress::reset(uint32_t length)
{
    restart(length);
    started.store(0, std::memory_order_release);
}

void GenerationProgress::restart(uint32_t length)
{
    total.store(length, std::memory_order_relaxed);
    left.store(length, std::memory_order_relaxed);
}

bool GenerationProgress::confirm(uint32_t bytes)
{
    uint32_t now = left.load(std::memory_order_relaxed);
    uint32_t after = 0;
    do {
        // Subtracts without going below 0, retrying until no other confirmation came between load
        // and store; e.g. 131072 left and 65536 confirmed twice gives 65536 (false), then 0
        // (true).
        after = now > bytes ? now - bytes : 0;
    } while (!left.compare_exchange_weak(now, after, std::memory_order_relaxed));
    started.store(1, std::memory_order_release);
    return after < kBlockSize;
}

uint8_t GenerationProgress::percent() const
{
    const uint64_t all = total.load(std::memory_order_relaxed);
    const uint64_t remaining = std::min<uint64_t>(left.load(std::memory_order_relaxed), all);
    if (!started.load(std::memory_order_acquire) || all == 0)
        return 0;
    // 64-bit, so the product by 100 cannot overflow; e.g. 196608 total with 65536 left gives 66.
    return static_cast<uint8_t>((all - remaining) * 100 / all);
}

bool LoopWindow::change(uint32_t length, uint32_t patternLength)
{
    if (length == 0 || length > patternLength)
        return false;
    reset(length);
    return true;
}

void LoopWindow::fill(std::span<const uint8_t> pattern, Block block)
{
    size_t filled = 0;
    uint64_t word = word_.load(std::memory_order_acquire);
    while (filled < block.size()) {
        // Clamped to the pattern, so a length set beyond it never reads past its end; a length of
        // 0 pads the rest of the block with zeros.
        const size_t length = std::min<size_t>(word >> 32, pattern.size());
        if (length == 0) {
            std::fill(block.begin() + static_cast<std::ptrdiff_t>(filled), block.end(), uint8_t{0});
            return;
        }
        size_t index = static_cast<uint32_t>(word);
        if (index >= length)
            index = 0;
        const size_t run = std::min(length - index, block.size() - filled);
        shared::copyOut(block.data() + filled, pattern.data() + index, run);
        filled += run;
        index += run;
        if (index == length)
            index = 0;
        // A change made meanwhile wins: its length and index hold from here on.
        const uint64_t stepped = pack(static_cast<uint32_t>(word >> 32), static_cast<uint32_t>(index));
        if (word_.compare_exchange_strong(word, stepped, std::memory_order_acq_rel))
            word = stepped;
    }
}

PatternFeeder::PatternFeeder(std::span<const uint8_t> pattern, bool loop, GenerationProgress &progress)
    : pattern_(pattern), loop_(loop), progress_(progress)
{
}

void PatternFeeder::fill(Block block)
{
    if (next_ + block.size() <= pattern_.size()) {
        shared::copyOut(block.data(), pattern_.data() + next_, block.size());
    } else if (loop_ && pattern_.size() >= block.size()) {
        progress_.restart(static_cast<uint32_t>(pattern_.size()));
        shared::copyOut(block.data(), pattern_.data(), block.size());
        next_ = 0;
    } else {
        // Past the end without looping, every further block repeats the last sample, or zeros for
        // an empty pattern.
        std::fill(block.begin(), block.end(), pattern_.empty() ? uint8_t{0} : shared::load(pattern_.back()));
    }
    next_ += block.size();
}

} // namespace quelb::generator

#pragma once
// What the generation worker sends: the pattern cut into 64 KiB blocks, the
// bookkeeping behind the progress that the status call reports, and the
// variable loop whose length may change while it plays.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quelb::generator {

inline constexpr size_t kBlockSize = 65536;
using Block = std::span<uint8_t, kBlockSize>;

// Shared between the worker and the status call.
struct GenerationProgress {
    std::atomic<uint32_t> total{0}; // bytes of one pass
    std::atomic<uint32_t> left{0};  // bytes of the pass not yet confirmed sent
    std::atomic<uint8_t> started{0};

    void restart(uint32_t length);
    // A write of `bytes` completed; true when less than one block of the
    // pass is left.
    bool confirm(uint32_t bytes);
    // Percent of the pass confirmed, truncated; 0 until started.
    uint8_t percent() const;
};

// The length of the looped part and the read position inside it, kept in
// one word so that a change of length and the worker's stepping never mix
// an old length with a new position.
class LoopWindow {
public:
    void reset(uint32_t length) { word_.store(pack(length, 0), std::memory_order_release); }
    // Refuses 0 and lengths beyond the pattern.
    bool change(uint32_t length, uint32_t patternLength);
    uint32_t length() const { return static_cast<uint32_t>(word_.load(std::memory_order_acquire) >> 32); }
    // Fills the block from the looped part, wrapping at its end; never reads
    // past the pattern, whatever length a concurrent change sets.
    void fill(std::span<const uint8_t> pattern, Block block);

private:
    static uint64_t pack(uint32_t length, uint32_t index) { return uint64_t{length} << 32 | index; }
    std::atomic<uint64_t> word_{0};
};

// Feeder of a plain generation: the pattern block by block, then either the
// pattern again (loop) or the idle block, its last sample repeated.
class PatternFeeder {
public:
    PatternFeeder(std::span<const uint8_t> pattern, bool loop, GenerationProgress &progress);
    void fill(Block block);

private:
    std::span<const uint8_t> pattern_;
    bool loop_;
    GenerationProgress &progress_;
    size_t next_ = 0; // offset of the next block to send
};

} // namespace quelb::generator

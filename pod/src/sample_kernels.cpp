#include "sample_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The loops over fixed lane arrays below are written so that the compiler
// turns them into vector instructions at -O2 on any x86-64 (SSE2) and on
// other targets alike; they stay plain C++.
namespace quelb {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

uint64_t load64(const uint8_t *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// High bit of every byte of w that is 0, exactly (no carries between bytes).
uint64_t zeroBytes(uint64_t w) { return ~(((w & kLow7) + kLow7) | w | kLow7); }

// Non-zero exactly when some byte of w is 0 (cheaper, positions not exact).
uint64_t anyZeroByte(uint64_t w) { return (w - kOnes) & ~w & kHigh; }

// Position, in memory order, of the first / last byte flagged in a zeroBytes() mask.
size_t firstFlagged(uint64_t flags)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<size_t>(std::countr_zero(flags)) / 8;
    else
        return static_cast<size_t>(std::countl_zero(flags)) / 8;
}

size_t lastFlagged(uint64_t flags)
{
    if constexpr (std::endian::native == std::endian::little)
        return 7 - static_cast<size_t>(std::countl_zero(flags)) / 8;
    else
        return 7 - static_cast<size_t>(std::countr_zero(flags)) / 8;
}

constexpr size_t kLanes = 64;

// Two byte-wise reductions in one pass, over lanes the compiler vectorises.
template <typename OpA, typename OpB>
void reduceBytes(const uint8_t *p, size_t n, uint8_t &a, uint8_t &b, OpA opA, OpB opB)
{
    size_t i = 0;
    if (n >= 2 * kLanes) {
        uint8_t laneA[kLanes], laneB[kLanes];
        std::fill_n(laneA, kLanes, a);
        std::fill_n(laneB, kLanes, b);
        for (; i + kLanes <= n; i += kLanes) {
            for (size_t k = 0; k < kLanes; ++k) {
                laneA[k] = opA(laneA[k], p[i + k]);
                laneB[k] = opB(laneB[k], p[i + k]);
            }
        }
        for (size_t k = 0; k < kLanes; ++k) {
            a = opA(a, laneA[k]);
            b = opB(b, laneB[k]);
        }
    }
    for (; i < n; ++i) {
        a = opA(a, p[i]);
        b = opB(b, p[i]);
    }
}

} // namespace

AndOr andOrOf(const uint8_t *p, size_t n)
{
    AndOr r;
    reduceBytes(
        p, n, r.all, r.any, [](uint8_t x, uint8_t y) -> uint8_t { return x & y; },
        [](uint8_t x, uint8_t y) -> uint8_t { return x | y; });
    return r;
}

MinMax minMaxOf(const uint8_t *p, size_t n)
{
    MinMax r;
    reduceBytes(
        p, n, r.low, r.high, [](uint8_t x, uint8_t y) { return std::min(x, y); },
        [](uint8_t x, uint8_t y) { return std::max(x, y); });
    return r;
}

// A byte matches when (b & mask) ^ value is 0; eight bytes are tested at once.
size_t findFirstMatch(const uint8_t *p, size_t n, uint8_t mask, uint8_t value)
{
    const uint64_t m = kOnes * mask;
    const uint64_t v = kOnes * value;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const uint64_t x0 = (load64(p + i) & m) ^ v;
        const uint64_t x1 = (load64(p + i + 8) & m) ^ v;
        const uint64_t x2 = (load64(p + i + 16) & m) ^ v;
        const uint64_t x3 = (load64(p + i + 24) & m) ^ v;
        if ((anyZeroByte(x0) | anyZeroByte(x1) | anyZeroByte(x2) | anyZeroByte(x3)) == 0)
            continue;
        for (size_t j = 0; j < 32; j += 8) {
            const uint64_t hits = zeroBytes((load64(p + i + j) & m) ^ v);
            if (hits)
                return i + j + firstFlagged(hits);
        }
    }
    for (; i < n; ++i) {
        if ((p[i] & mask) == value)
            return i;
    }
    return n;
}

size_t findLastMatch(const uint8_t *p, size_t n, uint8_t mask, uint8_t value)
{
    const uint64_t m = kOnes * mask;
    const uint64_t v = kOnes * value;
    size_t end = n; // bytes [end, n) hold no match
    for (; end >= 32; end -= 32) {
        const uint8_t *block = p + end - 32;
        const uint64_t x0 = (load64(block) & m) ^ v;
        const uint64_t x1 = (load64(block + 8) & m) ^ v;
        const uint64_t x2 = (load64(block + 16) & m) ^ v;
        const uint64_t x3 = (load64(block + 24) & m) ^ v;
        if ((anyZeroByte(x0) | anyZeroByte(x1) | anyZeroByte(x2) | anyZeroByte(x3)) == 0)
            continue;
        for (size_t j = 32; j > 0; j -= 8) {
            const uint64_t hits = zeroBytes((load64(block + j - 8) & m) ^ v);
            if (hits)
                return end - 32 + j - 8 + lastFlagged(hits);
        }
    }
    while (end > 0) {
        --end;
        if ((p[end] & mask) == value)
            return end;
    }
    return n;
}

namespace {

// Four 64-bit words handled side by side; bit j of a byte belongs to signal j.
struct Words {
    uint64_t w[4];
};

Words changesAt(const uint8_t *p) // bytes p[0..32) against p[-1..31)
{
    Words r;
    for (size_t k = 0; k < 4; ++k)
        r.w[k] = load64(p + 8 * k) ^ load64(p + 8 * k - 1);
    return r;
}

// Carry-save adder: bitwise a + b + c = 2 * high + low.
void addCarrySave(Words &high, Words &low, const Words &a, const Words &b, const Words &c)
{
    for (size_t k = 0; k < 4; ++k) {
        const uint64_t u = a.w[k] ^ b.w[k];
        high.w[k] = (a.w[k] & b.w[k]) | (u & c.w[k]);
        low.w[k] = u ^ c.w[k];
    }
}

// Adds the change words of b[0..256) into the running ones, twos and fours;
// returns what carries into the eights.
Words addEightChanges(const uint8_t *b, Words &ones, Words &twos, Words &fours)
{
    Words twosA, twosB, foursA, foursB, eights;
    addCarrySave(twosA, ones, ones, changesAt(b + 0 * 32), changesAt(b + 1 * 32));
    addCarrySave(twosB, ones, ones, changesAt(b + 2 * 32), changesAt(b + 3 * 32));
    addCarrySave(foursA, twos, twos, twosA, twosB);
    addCarrySave(twosA, ones, ones, changesAt(b + 4 * 32), changesAt(b + 5 * 32));
    addCarrySave(twosB, ones, ones, changesAt(b + 6 * 32), changesAt(b + 7 * 32));
    addCarrySave(foursB, twos, twos, twosA, twosB);
    addCarrySave(eights, fours, fours, foursA, foursB);
    return eights;
}

// Number of bytes of `w` with bit `bit` set, for all four words, times `weight`.
void addBitCounts(const Words &w, uint64_t weight, uint64_t counts[8])
{
    for (size_t bit = 0; bit < 8; ++bit) {
        uint64_t n = 0;
        for (size_t k = 0; k < 4; ++k)
            n += static_cast<uint64_t>(std::popcount(w.w[k] & (kOnes << bit)));
        counts[bit] += n * weight;
    }
}

// Sum of the eight byte lanes of w.
uint64_t sumOfBytes(uint64_t w)
{
    const uint64_t pairs = (w & 0x00FF00FF00FF00FFull) + ((w >> 8) & 0x00FF00FF00FF00FFull);
    return (pairs * 0x0001000100010001ull) >> 48;
}

} // namespace

// Bit-sliced counting: sixteen change words at a time go through a tree of
// carry-save adders, so only every sixteenth "sixteens" word is counted per
// bit, into byte-wide lane counters that are emptied before they overflow.
void countBitChanges(const uint8_t *p, size_t n, uint64_t counts[8])
{
    std::fill_n(counts, 8, uint64_t{0});
    if (n < 2)
        return;
    constexpr size_t kBlock = 16 * 32;
    Words ones{}, twos{}, fours{}, eights{};
    Words lanes[8]{};
    uint64_t pending = 0; // blocks added into lanes since they were emptied
    auto emptyLanes = [&] {
        for (size_t bit = 0; bit < 8; ++bit) {
            for (size_t k = 0; k < 4; ++k)
                counts[bit] += 16 * sumOfBytes(lanes[bit].w[k]);
            lanes[bit] = Words{};
        }
        pending = 0;
    };
    size_t i = 1; // sample 0 has no predecessor
    for (; i + kBlock <= n; i += kBlock) {
        const uint8_t *b = p + i;
        const Words eightsA = addEightChanges(b, ones, twos, fours);
        const Words eightsB = addEightChanges(b + 8 * 32, ones, twos, fours);
        Words sixteens;
        addCarrySave(sixteens, eights, eights, eightsA, eightsB);
        for (size_t bit = 0; bit < 8; ++bit) {
            for (size_t k = 0; k < 4; ++k)
                lanes[bit].w[k] += (sixteens.w[k] >> bit) & kOnes;
        }
        if (++pending == 255)
            emptyLanes();
    }
    emptyLanes();
    addBitCounts(eights, 8, counts);
    addBitCounts(fours, 4, counts);
    addBitCounts(twos, 2, counts);
    addBitCounts(ones, 1, counts);
    for (; i < n; ++i) {
        const uint8_t change = p[i] ^ p[i - 1];
        for (size_t bit = 0; bit < 8; ++bit)
            counts[bit] += (change >> bit) & 1u;
    }
}

} // namespace quelb

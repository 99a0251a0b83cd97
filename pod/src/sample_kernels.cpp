#include "sample_kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The passes work on 16-byte vector values (GCC and Clang vector types): SSE2
// registers on any x86-64, NEON elsewhere, plain words where there is none.
namespace quelb {
namespace {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint64_t Words2 __attribute__((vector_size(16)));

Bytes16 load16(const uint8_t *p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;

// Two byte-wise reductions in one pass, 64 bytes a step in four vector lanes.
template <typename OpA, typename OpB>
void reduceBytes(const uint8_t *p, size_t n, uint8_t &a, uint8_t &b, OpA opA, OpB opB)
{
    size_t i = 0;
    if (n >= 128) {
        Bytes16 a0 = load16(p), a1 = a0, a2 = a0, a3 = a0;
        Bytes16 b0 = a0, b1 = a0, b2 = a0, b3 = a0;
        for (; i + 64 <= n; i += 64) {
            const Bytes16 x0 = load16(p + i), x1 = load16(p + i + 16);
            const Bytes16 x2 = load16(p + i + 32), x3 = load16(p + i + 48);
            a0 = opA(a0, x0);
            a1 = opA(a1, x1);
            a2 = opA(a2, x2);
            a3 = opA(a3, x3);
            b0 = opB(b0, x0);
            b1 = opB(b1, x1);
            b2 = opB(b2, x2);
            b3 = opB(b3, x3);
        }
        const Bytes16 laneA = opA(opA(a0, a1), opA(a2, a3));
        const Bytes16 laneB = opB(opB(b0, b1), opB(b2, b3));
        for (size_t k = 0; k < 16; ++k) {
            a = opA(a, laneA[k]);
            b = opB(b, laneB[k]);
        }
    }
    for (; i < n; ++i) {
        a = opA(a, p[i]);
        b = opB(b, p[i]);
    }
}

// Whether some byte b of p[0..64) has (b & mask) == value.
bool blockHasMatch(const uint8_t *p, uint8_t mask, uint8_t value)
{
    const Bytes16 m = Bytes16{} + mask;
    const Bytes16 v = Bytes16{} + value;
    const auto hits = ((load16(p) & m) == v) | ((load16(p + 16) & m) == v) | ((load16(p + 32) & m) == v) |
                      ((load16(p + 48) & m) == v);
    uint64_t words[2];
    std::memcpy(words, &hits, sizeof words);
    return (words[0] | words[1]) != 0;
}

// Index of the first byte of p[0..8) with (b & mask) == value, or 8: the
// matching bytes become 0 and the lowest zero byte of a word is found
// exactly (the borrow that can mark a later byte starts only at a zero byte).
size_t firstMatchInWord(const uint8_t *p, uint8_t mask, uint8_t value)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    const uint64_t x = (word & (ones * mask)) ^ (ones * value);
    const uint64_t zeros = (x - ones) & ~x & highs;
    return zeros == 0 ? 8 : static_cast<size_t>(std::countr_zero(zeros)) / 8;
}

} // namespace

AndOr andOrOf(const uint8_t *p, size_t n)
{
    AndOr r;
    reduceBytes(
        p, n, r.all, r.any, [](auto x, auto y) { return x & y; }, [](auto x, auto y) { return x | y; });
    return r;
}

MinMax minMaxOf(const uint8_t *p, size_t n)
{
    MinMax r;
    reduceBytes(
        p, n, r.low, r.high, [](auto x, auto y) { return x < y ? x : y; },
        [](auto x, auto y) { return x > y ? x : y; });
    return r;
}

// 64 bytes are tested a step; only a block that holds a match is looked at
// byte by byte.
size_t findFirstMatch(const uint8_t *p, size_t n, uint8_t mask, uint8_t value)
{
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        if (blockHasMatch(p + i, mask, value))
            break;
    }
    for (; i + 8 <= n; i += 8) {
        const size_t k = firstMatchInWord(p + i, mask, value);
        if (k < 8)
            return i + k;
    }
    for (; i < n; ++i) {
        if ((p[i] & mask) == value)
            return i;
    }
    return n;
}

size_t findLastMatch(const uint8_t *p, size_t n, uint8_t mask, uint8_t value)
{
    size_t end = n; // bytes [end, n) hold no match
    for (; end >= 64; end -= 64) {
        if (blockHasMatch(p + end - 64, mask, value))
            break;
    }
    while (end > 0) {
        --end;
        if ((p[end] & mask) == value)
            return end;
    }
    return n;
}

namespace {

// Bit j of a byte of a change word belongs to signal j.
using Words = Words2;

[[gnu::always_inline]] inline Words changesAt(const uint8_t *p) // bytes p[0..16) against p[-1..15)
{
    Words now, before;
    std::memcpy(&now, p, sizeof now);
    std::memcpy(&before, p - 1, sizeof before);
    return now ^ before;
}

// Carry-save adder: bitwise a + b + c = 2 * high + low.
[[gnu::always_inline]] inline void addCarrySave(Words &high, Words &low, Words a, Words b, Words c)
{
    const Words u = a ^ b;
    high = (a & b) | (u & c);
    low = u ^ c;
}

// Adds the change words of b[0..128) into the running ones, twos and fours;
// returns what carries into the eights.
[[gnu::always_inline]] inline Words addEightChanges(const uint8_t *b, Words &ones, Words &twos, Words &fours)
{
    Words twosA, twosB, foursA, foursB, eights;
    addCarrySave(twosA, ones, ones, changesAt(b + 0 * 16), changesAt(b + 1 * 16));
    addCarrySave(twosB, ones, ones, changesAt(b + 2 * 16), changesAt(b + 3 * 16));
    addCarrySave(foursA, twos, twos, twosA, twosB);
    addCarrySave(twosA, ones, ones, changesAt(b + 4 * 16), changesAt(b + 5 * 16));
    addCarrySave(twosB, ones, ones, changesAt(b + 6 * 16), changesAt(b + 7 * 16));
    addCarrySave(foursB, twos, twos, twosA, twosB);
    addCarrySave(eights, fours, fours, foursA, foursB);
    return eights;
}

// Number of bytes of `w` with bit `bit` set, for all four words, times `weight`.
void addBitCounts(const Words &w, uint64_t weight, uint64_t counts[8])
{
    for (size_t bit = 0; bit < 8; ++bit) {
        uint64_t n = 0;
        for (size_t k = 0; k < 2; ++k)
            n += static_cast<uint64_t>(std::popcount(w[k] & (kOnes << bit)));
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
    constexpr size_t kBlock = 16 * 16;
    Words ones{}, twos{}, fours{}, eights{};
    Words lanes[8]{};
    uint64_t pending = 0; // blocks added into lanes since they were emptied
    auto emptyLanes = [&] {
        for (size_t bit = 0; bit < 8; ++bit) {
            for (size_t k = 0; k < 2; ++k)
                counts[bit] += 16 * sumOfBytes(lanes[bit][k]);
            lanes[bit] = Words{};
        }
        pending = 0;
    };
    size_t i = 1; // sample 0 has no predecessor
    for (; i + kBlock <= n; i += kBlock) {
        const uint8_t *b = p + i;
        const Words eightsA = addEightChanges(b, ones, twos, fours);
        const Words eightsB = addEightChanges(b + 8 * 16, ones, twos, fours);
        Words sixteens;
        addCarrySave(sixteens, eights, eights, eightsA, eightsB);
        for (size_t bit = 0; bit < 8; ++bit)
            lanes[bit] += (sixteens >> bit) & kOnes;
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

#pragma once
// Whole-buffer passes that one redraw, search or count makes over up to
// billions of samples. Each runs near memory read speed and gives exactly the
// result of the plain per-sample loop it replaces.
#include <cstddef>
#include <cstdint>

namespace quelb {

struct AndOr {
    uint8_t all = 0xFF; // AND of the bytes
    uint8_t any = 0;    // OR of the bytes
};
AndOr andOrOf(const uint8_t *p, size_t n);

struct MinMax {
    uint8_t low = 0xFF;
    uint8_t high = 0;
};
MinMax minMaxOf(const uint8_t *p, size_t n);

// Index of the first / last byte b in p[0..n) with (b & mask) == value, or n
// when there is none.
size_t findFirstMatch(const uint8_t *p, size_t n, uint8_t mask, uint8_t value);
size_t findLastMatch(const uint8_t *p, size_t n, uint8_t mask, uint8_t value);

// counts[k] = how often bit k differs between neighbouring bytes of p[0..n).
void countBitChanges(const uint8_t *p, size_t n, uint64_t counts[8]);

} // namespace quelb

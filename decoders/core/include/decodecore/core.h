#pragma once
// What every protocol decoder shares: the captured samples as the library's
// LoggedData reads them, where the text goes, the calls back into the window
// (yield points, progress positions, time texts), the decode range and the
// one scan that skips idle stretches. Pure C++: the windows and the library
// use the same cores.
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include "numtext.h"
#include <functional>
#include <string>
#include <string_view>

namespace quelb::decode {

// The capture buffer as made. An index at or past the end, or a negative one
// (LoggedData takes -1 as a huge unsigned index), reads the last sample.
struct SampleSpan {
    const uint8_t *data = nullptr;
    int64_t size = 0;

    uint8_t last() const { return size > 0 ? data[size - 1] : 0; }
    uint8_t at(int64_t index) const
    {
        return static_cast<uint64_t>(index) < static_cast<uint64_t>(size) ? data[index] : last();
    }
};

// The first index in [from, to) whose sample, masked, differs from `value`;
// max(from, to) when there is none (where a literal scan would have stopped).
// Indices outside the buffer read the last sample, as `at` does.
int64_t findChange(const SampleSpan &samples, int64_t from, int64_t to, uint8_t mask, uint8_t value);

// Receives the decoded text in pieces, in order.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view text) = 0;
};

// Keeps the text in memory (tests, benchmarks).
class StringSink final : public TextSink {
public:
    void write(std::string_view text) override { text_.append(text); }
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

// Scans report every position they reach that is a multiple of this.
constexpr int64_t kProgressStep = 1048576;

// Calls back into whoever runs the decode. Each may be left empty.
struct DecodeCallbacks {
    // A scan reached this position (a multiple of kProgressStep).
    std::function<void(int64_t position)> progress;
    // A point where the window system may run. Option structs handed to a
    // decoder by reference may change here and are read again afterwards.
    // Returning false ends the decode at once (its window is closing).
    std::function<bool()> yield;
    // The time text of a sample (the main window's time reference).
    std::function<std::string(int64_t sample)> timeText;
};

void reportProgressSteps(const DecodeCallbacks &callbacks, int64_t after, int64_t upTo);

// Every multiple of kProgressStep in (after, upTo], in order: what a literal
// one-sample-at-a-time scan from `after` to `upTo` reports.
inline void reportProgress(const DecodeCallbacks &callbacks, int64_t after, int64_t upTo)
{
    // Arithmetic shifts round down, so equal quotients mean no multiple between.
    if (upTo > after && (upTo >> 20) != (after >> 20))
        reportProgressSteps(callbacks, after, upTo);
}
static_assert(kProgressStep == int64_t{1} << 20);

// The window a ChangeScanner looks through: bit k of `changes` says sample
// base + k differs from the one before it.
struct ChangeWindow {
    int64_t base = -1000;
    uint64_t changes = 0;
};

// The scanner's way beyond its window: the first index d in (p, limit) whose
// masked sample differs from that of p (max(p + 1, limit) when none), and the
// window it leaves loaded. Takes and returns values, so a scanner that lives
// in a decoder's loop stays in registers.
struct ChangeFound {
    int64_t d;
    ChangeWindow window;
};
ChangeFound findChangeAfter(const SampleSpan &samples, uint8_t mask, int64_t p, int64_t limit, ChangeWindow window);

// The changes of the 64 samples from d[0] on, each against the one before
// it (d[-1] must be readable).
inline uint64_t changesFrom(const uint8_t *d, uint8_t mask)
{
    uint64_t changes = 0;
#if defined(__SSE2__)
    const __m128i vm = _mm_set1_epi8(static_cast<char>(mask));
    // Unrolled: the loop counter would otherwise cost as much as the work.
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const __m128i now = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 16 * k)), vm);
        const __m128i before = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 16 * k - 1)), vm);
        const auto same = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, before))));
        changes |= (~same & 0xFFFF) << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k)
        if ((d[k] & mask) != (d[k - 1] & mask))
            changes |= uint64_t{1} << k;
#endif
    return changes;
}

// Successive changes of the masked samples, for traffic where changes come
// every few samples: each 64-sample window is compared with itself shifted
// by one in a few vector steps, and the changes are taken from the bits.
class ChangeScanner {
public:
    ChangeScanner(const SampleSpan &samples, uint8_t mask) : s_(samples), mask_(mask) {}

    // The first index d in (p, limit) whose masked sample differs from that of
    // d - 1, that is from that of p; max(p + 1, limit) when there is none.
    // Always inlined: the scanner's state then stays in the caller's registers.
    [[gnu::always_inline]] int64_t next(int64_t p, int64_t limit)
    {
        // Walking on from the last answer, the next change is the lowest bit
        // left in the window.
        if (p == last_ && rest_ != 0) {
            const int64_t d = window_.base + __builtin_ctzll(rest_);
            if (d >= limit)
                return limit;
            rest_ &= rest_ - 1;
            last_ = d;
            return d;
        }
        // The window has no change left after p: the next window follows
        // on, loaded here rather than through a call.
        if (p == last_) {
            const int64_t after = window_.base + 64;
            if (after >= 1 && after < limit && after <= s_.size - 64) {
                // Asking for the samples a few windows ahead hides the memory
                // wait that otherwise stalls each window load.
                if (after < s_.size - kPrefetchAhead)
                    __builtin_prefetch(s_.data + after + kPrefetchAhead);
                window_ = {after, changesFrom(s_.data + after, mask_)};
                if (window_.changes != 0)
                    return take(after + __builtin_ctzll(window_.changes), limit);
            }
        }
        const ChangeFound found = findChangeAfter(s_, mask_, p, limit, window_);
        window_ = found.window;
        return take(found.d, limit);
    }

private:
    // Answers d, keeping the window's changes after it for the next call.
    int64_t take(int64_t d, int64_t limit)
    {
        const int64_t k = d - window_.base;
        if (d < limit && k >= 0 && k < 64) {
            last_ = d;
            rest_ = k == 63 ? 0 : window_.changes & (~uint64_t{0} << (k + 1));
            return d;
        }
        last_ = -1000;
        return d < limit ? d : limit;
    }

    static constexpr int64_t kPrefetchAhead = 1024;

    SampleSpan s_;
    uint8_t mask_;
    ChangeWindow window_;
    int64_t last_ = -1000; // the last answer inside the window, and the changes after it
    uint64_t rest_ = 0;
};

// A sample position from a fractional one: nearest, halves to even,
// saturated to the int64 range (never wrapped).
int64_t roundPosition(double x);

enum class DecodeEnd : uint8_t {
    Finished, // ran to its end
    Stopped,  // a yield point said to stop
    BadBaud,  // the baud rate is not a positive number
    BadRate,  // the rate code is none of the nine
    NotIdle,  // the two-wire bus was not idle at the range's start
};

struct DecodeResult {
    int64_t position = 0; // what the final progress draw shows
    DecodeEnd end = DecodeEnd::Finished;
};

// The decode range from the cursors: the smaller to the larger, or the whole
// buffer when the X cursor is 0.
struct DecodeRange {
    int64_t start = 0;
    int64_t end = 0;
};
DecodeRange decodeRange(int64_t cursorX, int64_t cursorO, int64_t numberOfSamples);

// How much of the progress bar a position fills, 0..1. A range without width
// is empty up to its start and full past it.
double progressFraction(int64_t position, const DecodeRange &range);

using numtext::samplesPerSecond;

} // namespace quelb::decode

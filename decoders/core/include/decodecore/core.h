#pragma once
// What every protocol decoder shares: the captured samples as the library's
// LoggedData reads them, where the text goes, the calls back into the window
// (yield points, progress positions, time texts), the decode range and the
// one scan that skips idle stretches. Pure C++: the windows and the library
// use the same cores.
#include <cstddef>
#include <cstdint>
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

// Successive changes of the masked samples, for traffic where changes come
// every few samples: each 64-sample window is compared with itself shifted
// by one in a few vector steps, and the changes are taken from the bits.
class ChangeScanner {
public:
    ChangeScanner(const SampleSpan &samples, uint8_t mask) : s_(samples), mask_(mask) {}

    // The first index d in (p, limit) whose masked sample differs from that of
    // d - 1, that is from that of p; max(p + 1, limit) when there is none.
    int64_t next(int64_t p, int64_t limit)
    {
        // Walking on from the last answer, the next change is the lowest bit
        // left in the window.
        if (p == last_ && rest_ != 0) {
            const int64_t d = base_ + __builtin_ctzll(rest_);
            if (d >= limit)
                return limit;
            rest_ &= rest_ - 1;
            last_ = d;
            return d;
        }
        return nextOutsideWindow(p, limit);
    }

private:
    int64_t nextOutsideWindow(int64_t p, int64_t limit);
    int64_t found(int64_t d, int64_t limit);
    void load(int64_t base);

    SampleSpan s_;
    uint8_t mask_;
    int64_t base_ = -1000; // changes_ bit k: sample base_ + k differs from the one before
    uint64_t changes_ = 0;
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

// Samples per second of a rate code; 0 for a code outside the nine.
double samplesPerSecond(int rateCode);

} // namespace quelb::decode

#pragma once
// The visible stretch of the sample buffer reduced once per redraw by the
// library: one level per column and signal, then one run list per signal.
// Every trace draws from these arrays; nothing here walks the samples.
#include "viewstate.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quelb::display {

// Runs hold their length in 12 bits, so no trace is wider than this.
constexpr int MaxTraceColumns = 4095;

// Columns of a trace picture `pixels` wide.
int TraceColumns(int pixels);

// How a fractional view's logic columns are scaled: more than 1000 samples
// per column by whole samples, else in fixed point with ten fraction bits
// (never 0, so the library always advances).
struct LogicScaling {
    bool fixedPoint;
    uint32_t samplesPerColumn;   // whole samples, or samples x 1024
};
LogicScaling FractionalLogicScaling(float samplesPerPixel);

class ScreenColumns {
public:
    // Reduces buffer[ScreenStart ...] to `width` columns (at most
    // MaxTraceColumns) at the view's zoom, and every signal's columns to runs.
    void Compute(const uint8_t *buffer, const ViewState &view, int width);
    // No buffer to read: every signal is one empty run.
    void Empty(int width);

    int width() const { return width_; }
    // Column levels of a signal: 0 low, 1 high, 2 changing or no sample.
    const uint8_t *ChannelScreen(int signal) const { return levels_[signal].data(); }
    // Runs of a signal: level << 12 | length, ended by a 0 word.
    const uint32_t *TraceVectors(int signal) const { return runs_[signal].data(); }

private:
    void resize(int width);
    void makeRuns();

    int width_ = 0;
    std::array<std::vector<uint8_t>, 8> levels_;
    std::array<std::vector<uint32_t>, 8> runs_;
};

} // namespace quelb::display

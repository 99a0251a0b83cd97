// Protocol traffic as repeating edge sources, and sampled into buffers.
#include "podsim/protocols.h"
#include "podsim/sim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace podsim {
namespace {

// Returned by nextEdge when a line has no edge left: it has no edges at all, or it plays once and
// its last edge has passed.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Replays one recorded LineWave as an EdgeSource. Its edge times count from start_ and repeat
// every period_ when period_ is positive; otherwise they play once. Both lookups binary-search
// edges_, so the times must not decrease.
class TrafficLine final : public EdgeSource {
public:
    TrafficLine(const LineWave &wave, double start, double period)
        : initial_(wave.initial), edges_(wave.edges), start_(start), period_(period)
    {
    }

    // The level is the initial level flipped once for each edge at or before the time, taken
    // within the current pass. Example: edges {1, 3}, period 5, t = start + 6 gives r = 1;
    // upper_bound counts one edge, so the line reads the opposite of its initial level.
    bool level(double t) const override
    {
        const double into = t - start_;
        if (into < 0 || edges_.empty())
            return initial_;
        const double r = period_ > 0 ? into - std::floor(into / period_) * period_ : into;
        const auto passed = std::upper_bound(edges_.begin(), edges_.end(), r) - edges_.begin();
        return initial_ != (passed % 2 == 1);
    }

    // Returns the first edge strictly after t. Because upper_bound skips an edge equal to r,
    // calling again with the returned time moves on to the next edge. Past the last edge of a pass
    // it wraps to the first edge of the next pass, or returns kNever when there is no period.
    double nextEdge(double t) const override
    {
        if (edges_.empty())
            return kNever;
        const double into = t - start_;
        if (into < 0)
            return start_ + edges_.front();
        const double pass = period_ > 0 ? std::floor(into / period_) : 0;
        const double r = into - pass * period_;
        const auto next = std::upper_bound(edges_.begin(), edges_.end(), r);
        if (next != edges_.end())
            return start_ + pass * period_ + *next;
        return period_ > 0 ? start_ + (pass + 1) * period_ + edges_.front() : kNever;
    }

private:
    bool initial_;
    std::vector<double> edges_;
    double start_, period_;
};

} // namespace

// Appends an edge only when the requested level differs from the level the edges so far imply, so
// setting a level a line already has is a no-op. A line's first set creates it at initialLevel
// with no edges. seconds only ever grows to the latest time given.
void Traffic::set(int line, bool level, double seconds, bool initialLevel)
{
    auto found = std::find_if(lines.begin(), lines.end(), [&](const LineWave &w) { return w.line == line; });
    if (found == lines.end()) {
        lines.push_back(LineWave{line, initialLevel, {}});
        found = std::prev(lines.end());
    }
    const bool current = found->initial != (found->edges.size() % 2 == 1);
    if (current != level)
        found->edges.push_back(seconds);
    this->seconds = std::max(this->seconds, seconds);
}

std::shared_ptr<EdgeSource> trafficLine(const LineWave &wave, double startSeconds, double periodSeconds)
{
    return std::make_shared<TrafficLine>(wave, startSeconds, periodSeconds);
}

void driveTraffic(Pod &pod, const Traffic &traffic, double startSeconds, double periodSeconds)
{
    // The repeat period is stretched to at least the traffic's length, so passes never overlap.
    // Zero or a negative value keeps a single pass.
    const double period = periodSeconds > 0 ? std::max(periodSeconds, traffic.seconds) : 0;
    for (const LineWave &wave : traffic.lines)
        pod.setLine(wave.line, trafficLine(wave, startSeconds, period));
}

std::vector<uint8_t> sampleTraffic(const Traffic &traffic, double samplesPerSecond, size_t count,
                                   double startSeconds, double periodSeconds)
{
    // Only lines present in the traffic get a source. Every other line stays empty, and logicByte
    // reads an empty line as high.
    Inputs inputs;
    const double period = periodSeconds > 0 ? std::max(periodSeconds, traffic.seconds) : 0;
    for (const LineWave &wave : traffic.lines)
        inputs.lines[static_cast<size_t>(wave.line)] = trafficLine(wave, startSeconds, period);
    // Runs of one value up to the next edge of any line, as a capture fills them.
    std::vector<uint8_t> samples(count);
    // Each pass fills from sample i up to the sample before the earliest next edge of any line,
    // using the byte read at sample i. Example: at 1 MS/s with the next edge at 5 us, ceil(5) - 1
    // = 4, so samples i to 3 are filled. Sample 4 is then read alone at 4 us, and sample 5 starts
    // the new level. end is at least i + 1, so the loop always advances.
    for (size_t i = 0; i < count;) {
        const double t = static_cast<double>(i) / samplesPerSecond;
        size_t end = count;
        for (const LineWave &wave : traffic.lines) {
            const auto *line = static_cast<const EdgeSource *>(inputs.lines[static_cast<size_t>(wave.line)].get());
            // The sample nearest the edge is read on its own, so rounding in
            // edge * rate never moves an edge by a sample.
            const double next = std::ceil(line->nextEdge(t) * samplesPerSecond) - 1;
            if (next < static_cast<double>(end))
                end = std::max(i + 1, static_cast<size_t>(std::max(next, 0.0)));
        }
        std::fill(samples.begin() + static_cast<std::ptrdiff_t>(i), samples.begin() + static_cast<std::ptrdiff_t>(end),
                  inputs.logicByte(t));
        i = end;
    }
    return samples;
}

} // namespace podsim

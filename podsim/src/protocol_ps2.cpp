// PS/2 frames. The device clocks every frame; device-to-host data changes
// while the clock is high and is read on the falling edge, host-to-device
// data changes while it is low and is read on the rising edge.
#include "podsim/protocols.h"

#include <bit>

namespace podsim {
namespace {

// Data bits in line order, then the parity bit (odd unless spoiled).
std::vector<bool> dataAndParity(const Ps2Format &f, const Ps2Frame &frame)
{
    std::vector<bool> bits;
    for (int i = 0; i < 8; ++i)
        bits.push_back((frame.value >> (f.msbFirst ? 7 - i : i)) & 1);
    const bool odd = std::popcount(frame.value) % 2 == 1;
    bits.push_back(odd == frame.badParity);
    return bits;
}

} // namespace

Traffic ps2Traffic(const Ps2Format &f, const std::vector<Ps2Frame> &frames)
{
    Traffic traffic;
    const double period = 1.0 / f.clockHertz, quarter = period / 4;
    double t = 0;
    traffic.set(f.clock, true, t);
    traffic.set(f.data, true, t);
    for (const Ps2Frame &frame : frames) {
        std::vector<bool> bits = dataAndParity(f, frame);
        bits.push_back(!frame.badStop);
        if (!frame.host) {
            bits.insert(bits.begin(), false); // start bit
            for (const bool bit : bits) {
                traffic.set(f.data, bit, t);
                traffic.set(f.clock, false, t + quarter);
                traffic.set(f.clock, true, t + 3 * quarter);
                t += period;
            }
            traffic.set(f.data, true, t);
        } else {
            // Request to send: the host holds the clock low, pulls data low
            // (the start bit) and releases the clock.
            traffic.set(f.clock, false, t);
            traffic.set(f.data, false, t + 4 * quarter);
            if (frame.badStart)
                traffic.set(f.data, true, t + 5 * quarter);
            traffic.set(f.clock, true, t + 6 * quarter);
            t += 8 * quarter;
            for (const bool bit : bits) {
                traffic.set(f.clock, false, t);
                traffic.set(f.data, bit, t + quarter);
                traffic.set(f.clock, true, t + 2 * quarter);
                t += period;
            }
            // The device acknowledges by holding data low over one more clock.
            traffic.set(f.data, frame.noAck, t - quarter);
            traffic.set(f.clock, false, t);
            traffic.set(f.clock, true, t + 2 * quarter);
            traffic.set(f.data, true, t + 3 * quarter);
            t += period;
        }
        t += f.gapSeconds;
    }
    traffic.seconds = t;
    return traffic;
}

} // namespace podsim

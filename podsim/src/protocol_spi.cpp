// SPI frames: select low around whole frames, the clock idling at its
// polarity; data changes half a clock before the sampling edge.
#include "podsim/protocols.h"

namespace podsim {

Traffic spiTraffic(const SpiFormat &f, const std::vector<SpiFrame> &frames)
{
    Traffic traffic;
    const double half = 0.5 / f.clockHertz;
    const bool idle = (f.mode & 2) != 0, laterEdge = (f.mode & 1) != 0;
    double t = 0;
    if (f.ss >= 0)
        traffic.set(f.ss, true, t);
    traffic.set(f.sck, idle, t, idle);
    traffic.set(f.mosi, true, t);
    traffic.set(f.miso, true, t);
    for (const SpiFrame &frame : frames) {
        if (f.ss >= 0)
            traffic.set(f.ss, false, t);
        t += half;
        for (size_t k = 0; k < frame.mosi.size(); ++k) {
            const uint8_t out = frame.mosi[k], in = k < frame.miso.size() ? frame.miso[k] : 0xFF;
            for (int i = 0; i < 8; ++i) {
                const int shift = f.msbFirst ? 7 - i : i;
                // Phase 0 samples on the leading edge, so the bit is out half a
                // clock before it; phase 1 puts it out on the leading edge.
                const double change = laterEdge ? t : t - half;
                traffic.set(f.mosi, (out >> shift) & 1, change);
                traffic.set(f.miso, (in >> shift) & 1, change);
                traffic.set(f.sck, !idle, t);
                traffic.set(f.sck, idle, t + half);
                t += 2 * half;
            }
        }
        if (f.ss >= 0)
            traffic.set(f.ss, true, t);
        traffic.set(f.mosi, true, t);
        traffic.set(f.miso, true, t);
        t += half + f.gapSeconds;
    }
    traffic.seconds = t;
    return traffic;
}

} // namespace podsim

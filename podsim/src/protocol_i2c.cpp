// Two-wire (I2C) traffic: SDA changes in the middle of SCL low, START and
// STOP move SDA while SCL is high.
#include "podsim/protocols.h"

namespace podsim {

Traffic i2cTraffic(const I2cFormat &f, const std::vector<I2cItem> &items)
{
    Traffic traffic;
    const double period = 1.0 / f.clockHertz, quarter = period / 4;
    double t = 0;
    bool clockRunning = false; // SCL low after the last clock pulse
    traffic.set(f.scl, true, t);
    traffic.set(f.sda, true, t);
    const auto clockPulse = [&](bool sda) {
        traffic.set(f.sda, sda, t + quarter);
        traffic.set(f.scl, true, t + 2 * quarter);
        traffic.set(f.scl, false, t + period);
        t += period;
    };
    for (const I2cItem &item : items) {
        switch (item.kind) {
        case I2cItem::Start:
            if (clockRunning) {
                // Repeated START: SDA released while SCL is low, then SCL high.
                traffic.set(f.sda, true, t + quarter);
                traffic.set(f.scl, true, t + 2 * quarter);
                t += 2 * quarter;
            }
            traffic.set(f.sda, false, t + 2 * quarter);
            traffic.set(f.scl, false, t + 4 * quarter);
            t += 4 * quarter;
            clockRunning = true;
            break;
        case I2cItem::Byte:
            if (!clockRunning) {
                // Bytes outside a transaction: the clock starts from idle.
                traffic.set(f.scl, false, t + quarter);
                t += 2 * quarter;
                clockRunning = true;
            }
            for (int i = 7; i >= 0; --i)
                clockPulse((item.value >> i) & 1);
            clockPulse(!item.ack);
            break;
        case I2cItem::Stop:
            traffic.set(f.sda, false, t + quarter);
            traffic.set(f.scl, true, t + 2 * quarter);
            traffic.set(f.sda, true, t + period);
            t += period + f.gapSeconds;
            clockRunning = false;
            break;
        }
    }
    // A pass ends with the bus idle, so it can repeat.
    if (clockRunning) {
        traffic.set(f.sda, true, t + quarter);
        traffic.set(f.scl, true, t + 2 * quarter);
        t += period;
    }
    traffic.set(f.sda, true, t);
    traffic.seconds = t;
    return traffic;
}

} // namespace podsim

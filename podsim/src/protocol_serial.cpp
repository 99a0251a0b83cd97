// Asynchronous serial characters: idle high, a start bit, the data bits, an
// optional parity bit and one stop bit.
#include "podsim/protocols.h"

#include <bit>

namespace podsim {

// Builds one line's waveform. Each character is a low start bit, the data bits, an optional parity
// bit and a stop bit that is high unless badStop. The line then idles high for gapSeconds. Any
// dataBits other than 7 means 8.
Traffic serialTraffic(int line, const SerialFormat &format, const std::vector<SerialCharacter> &characters)
{
    Traffic traffic;
    const double bit = 1.0 / format.baud;
    const int dataBits = format.dataBits == 7 ? 7 : 8;
    const bool parityBit = dataBits == 7 && format.parity != Parity::None;
    double t = 0;
    traffic.set(line, true, t);
    for (const SerialCharacter &c : characters) {
        // At 7 data bits, bit 7 of the code is dropped before sending.
        const unsigned code = c.code & ((1u << dataBits) - 1);
        std::vector<bool> levels{false};
        for (int i = 0; i < dataBits; ++i)
            levels.push_back((code >> (format.msbFirst ? dataBits - 1 - i : i)) & 1);
        if (parityBit) {
            // Even parity sends 1 when the data has an odd number of ones, making the total even.
            // Example: 0x51 has three ones, so even parity sends 1 and odd parity sends 0.
            const bool odd = std::popcount(code) % 2 == 1;
            switch (format.parity) {
            case Parity::Even: levels.push_back(odd); break;
            case Parity::Odd: levels.push_back(!odd); break;
            case Parity::Mark: levels.push_back(true); break;
            // Only Space reaches the default, since parityBit excludes None.
            default: levels.push_back(false); break;
            }
        }
        levels.push_back(!c.badStop);
        for (const bool level : levels) {
            traffic.set(line, level, t);
            t += bit;
        }
        // Returns the line high after the stop bit, so a spoiled low stop bit lasts exactly one
        // bit time.
        traffic.set(line, true, t);
        t += format.gapSeconds;
    }
    traffic.seconds = t;
    return traffic;
}

} // namespace podsim

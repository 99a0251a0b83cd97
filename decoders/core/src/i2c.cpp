// The two-wire (I2C) decoder.
#include "decodertext.h"

namespace quelb::decode {

DecodeResult decodeI2c(const SampleSpan &s, const DecodeRange &range, const I2cOptions &options,
                       const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t sclMask = options.sclMask, sdaMask = options.sdaMask;
    const uint8_t both = sclMask | sdaMask;
    {
        const uint8_t first = s.at(range.start);
        // The decode only starts with both lines high; otherwise it ends at once with NotIdle and
        // position 0.
        if ((first & sclMask) == 0 || (first & sdaMask) == 0)
            return {0, DecodeEnd::NotIdle};
    }
    // Both previous levels start high to match the idle check, so no edge is seen before a real
    // change.
    bool prevScl = true, prevSda = true;
    // Bits arrive most significant first: weight starts at 128 and halves per bit, so eight
    // falling clock edges fill one byte.
    int value = 0, weight = 128;
    bool startSeen = false, stopSeen = false, addressNext = false, ackPending = false;

    // One step of the state machine at position p, looking at sample p - 1.
    auto step = [&](int64_t p) -> bool {
        const uint8_t v = s.at(p - 1);
        const bool scl = (v & sclMask) != 0, sda = (v & sdaMask) != 0;
        bool go = true;
        // On a falling clock edge the data level just before the fall is the bit or acknowledge
        // value.
        if (prevScl && !scl) {
            // The clock fall after a completed byte is the acknowledge slot: low data means ACK,
            // high means NACK.
            if (ackPending) {
                if (!options.justData)
                    out.write(prevSda ? " NACK\r\n" : " ACK\r\n");
                ackPending = false;
                go = keepGoing(cb);
            } else if (!startSeen && !stopSeen) {
                value += weight * prevSda;
                weight /= 2;
                // Weight reaches 0 after the eighth bit; bits 1,0,1,0,0,0,0,1 give 128 + 32 + 1 =
                // 161, written as A1.
                if (weight == 0) {
                    Line line;
                    if (addressNext) {
                        if (options.justData)
                            line << "Command 0x";
                        else if (options.hexPrefix)
                            line << "0x";
                        line.hexField(value);
                        if (!options.justData) {
                            line << " Control Byte: Slave Address ";
                            // The upper seven bits are the slave address and the low bit the
                            // direction, so 0xA1 gives address 50 Read.
                            line.hexField((value & 0xFE) / 2) << ((value & 1) ? " Read" : " Write");
                        }
                        addressNext = false;
                    } else {
                        if (options.hexPrefix)
                            line << "0x";
                        line.hexField(value);
                    }
                    line << kCrLf;
                    out.write(line.text());
                    go = keepGoing(cb);
                    value = 0;
                    weight = 128;
                    ackPending = true;
                }
            }
            // Only the first completed byte after a START is treated as the address byte.
            if (startSeen)
                addressNext = true;
            startSeen = stopSeen = false;
        } else if (prevScl && scl) {
            if (prevSda && !sda) {
                out.write(options.justData ? "\r\n\r\n" : "\r\nSTART\r\n");
                startSeen = true;
                addressNext = ackPending = false;
                go = keepGoing(cb);
                value = 0;
                weight = 128;
            } else if (!prevSda && sda) {
                if (!options.justData)
                    out.write("\r\nSTOP\r\n");
                stopSeen = true;
                addressNext = ackPending = false;
                value = 0;
                weight = 128;
                go = keepGoing(cb);
            }
        }
        prevScl = scl;
        prevSda = sda;
        return go;
    };

    // Nothing happens at a position whose sample before it has the same two
    // levels as the one before that, so the walk jumps from change to change.
    ChangeScanner changes(s, both);
    int64_t p = range.start;
    while (p <= range.end) {
        if ((p & (kProgressStep - 1)) == 0 && cb.progress)
            cb.progress(p);
        if (!step(p))
            return {p, DecodeEnd::Stopped};
        const int64_t changed = changes.next(p - 1, range.end);
        // The next position that looks at a changed sample is changed + 1.
        reportProgress(cb, p, std::min(changed, range.end));
        // Positions between changes would repeat the same levels, so the walk resumes just after
        // the next changed sample.
        p = changed + 1;
    }
    // A full walk reports one past the range end.
    return {range.end + 1, DecodeEnd::Finished};
}

std::string i2cDemoText()
{
    return cannedText({"Start", "A1 Control Byte: Slave Address 50 Read", " ACK", "0", " NACK", "Start",
                       "A0 Control Byte: Slave Address 50 Write", " ACK", "0", " ACK", "Start",
                       "A1 Control Byte: Slave Address 50 Read", " ACK", "C0", " ACK", "47", " ACK", "5", " ACK",
                       "3", " ACK", "0", " ACK", "8", " ACK", "0", " ACK", "0", " NACK", "Stop"},
                      "");
}

} // namespace quelb::decode

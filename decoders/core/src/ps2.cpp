// The PS/2 decoder.
#include "decodertext.h"

#include "numtext.h"

#include <bit>

namespace quelb::decode {
namespace {

// Takes bit b into a byte: msb first shifts left, lsb first shifts in from the top.
inline int takeBit(int value, bool bit, bool msbFirst)
{
    // Least significant first, the first bit received ends in bit 0 after eight steps: a single 1
    // entered first goes 128, 64, and so on down to 1.
    return msbFirst ? 2 * value + bit : value / 2 + 128 * bit;
}

// The first sample after `from` whose level differs from that of sample
// `from`, searched below `limit`; reports the progress positions the search
// passes. At `limit` or beyond, the search has failed.
inline int64_t nextTransition(ChangeScanner &scanner, int64_t from, int64_t limit, const DecodeCallbacks &cb)
{
    const int64_t d = scanner.next(from, limit);
    reportProgress(cb, from, d);
    return d;
}

} // namespace

DecodeResult decodePs2(const SampleSpan &s, const DecodeRange &range, const Ps2Options &options,
                       const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t ck = options.clockMask, da = options.dataMask;
    // Any search result at or past limit means the range is used up, and the decode ends as
    // Finished.
    const int64_t limit = range.end - 1;
    ChangeScanner clock(s, ck);
    int64_t p = range.start;
    for (;;) {
        // Clock low.
        const int64_t low = findChange(s, p, limit, ck, ck);
        reportProgress(cb, p, low);
        p = low;
        if (p >= limit)
            return {p, DecodeEnd::Finished};

        bool host = false;
        // Data high while the clock is low can be the start of a host request, which is confirmed
        // only if data falls before the clock rises.
        if ((s.at(p - 1) & da) != 0) {
            // Clock held low with data high: a host request once data falls,
            // nothing when the clock rises first.
            const int64_t moved = ck == da ? p : findChange(s, p, limit, ck | da, da);
            reportProgress(cb, p, moved);
            p = moved;
            if (p >= limit)
                return {p, DecodeEnd::Finished};
            // Data still high means the clock rose first: one sample is skipped and the search
            // starts over.
            if ((s.at(p) & da) != 0) {
                ++p;
                reportProgress(cb, p - 1, p);
                if (!keepGoing(cb))
                    return {p, DecodeEnd::Stopped};
                continue;
            }
            host = true;
        }
        const int64_t frameStart = p;

        int value = 0, startBit = 0, parity = 0, stopBit = 0, ack = 0;
        // A device frame has 21 transitions, with data taken on t = 2, 4 and so on up to 16,
        // parity at 18 and stop at 20; a host frame has 23, with the start bit at 1, data at 3 to
        // 17, parity at 19, stop at 21 and acknowledge at 22.
        const int transitions = host ? 23 : 21;
        bool cut = false;
        bool wasHigh = (s.at(p) & ck) != 0;
        for (int t = 1; t <= transitions; ++t, wasHigh = !wasHigh) {
            const int64_t d = nextTransition(clock, p, limit, cb);
            // A frame cut off by the limit is not written; the decode ends where the cut happened.
            if (d >= limit) {
                p = d;
                cut = true;
                break;
            }
            p = d;
            const int bit = (s.at(d) & da) != 0;
            if (host) {
                if (t == 1)
                    startBit = bit;
                else if (t <= 17 && !wasHigh)
                    value = takeBit(value, bit, options.msbFirst);
                else if (t == 19)
                    parity = bit;
                else if (t == 21)
                    stopBit = bit;
                else if (t == 22)
                    ack = bit;
            } else {
                if (t <= 16 && wasHigh)
                    value = takeBit(value, bit, options.msbFirst);
                else if (t == 18)
                    parity = bit;
                else if (t == 20)
                    stopBit = bit;
            }
        }
        if (cut)
            return {p, DecodeEnd::Finished};

        std::string line = numtext::formatText(timeText(cb, frameStart), "!@@@@@@@@@ ");
        line += host ? "Host:   " : "Device: ";
        line += hex2(value);
        line += ' ';
        // For device frames startBit and ack stay 0, so only host frames can show those errors.
        if (startBit == 1)
            line += ", Start Bit Error";
        // Parity is odd: the data ones plus the parity bit must be an odd count, so 0x41, with two
        // ones, is flagged when parity is 0.
        const bool oddOnes = std::popcount(static_cast<unsigned>(value)) % 2 == 1;
        if (oddOnes && parity == 1)
            line += ", Parity Bit Error = 1";
        else if (!oddOnes && parity == 0)
            line += ", Parity Bit Error = 0";
        if (stopBit == 0)
            line += ", Stop Bit Error";
        if (ack == 1)
            line += ", ACK Bit Error";
        line += kCrLf;
        out.write(line);
        if (!keepGoing(cb))
            return {p, DecodeEnd::Stopped};
    }
}

std::string ps2DemoText()
{
    return cannedText({"Decoding PS2 serial bus transactions between the X1 and X2 cursors.", "Please wait..."},
                      "Quelb QV");
}

} // namespace quelb::decode

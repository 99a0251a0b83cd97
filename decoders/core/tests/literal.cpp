/*
 * Four decoders that walk a SampleSpan one index at a time, test the chosen channel bits with a
 * mask, and write their decoded text into a TextSink. Each reports progress through progress()
 * whenever the scan lands on a qualifying position. Each calls yieldOnce after decoding a unit; a
 * false answer ends the decode with DecodeEnd::Stopped. Every decoder returns a DecodeResult
 * holding the position it reached and why it ended. The shared helpers format hex bytes, round
 * fractional sample positions to indexes, and show non-printable codes as a dot.
 */
#include "literal.h"

#include "numtext.h"

#include <cmath>
#include <limits>
#include <string>

namespace quelb::decode::literal {
namespace {

// True when the low 20 bits are zero, so progress fires at 0, 1048576, 2097152 and so on.
bool isProgress(int64_t p) { return (p & 0xFFFFF) == 0; }

void progress(const DecodeCallbacks &cb, int64_t p)
{
    // Only positions the scan actually stands on are reported; a jump such as serial's p = stop
    // can step over a multiple without reporting it.
    if (isProgress(p) && cb.progress)
        cb.progress(p);
}

// A missing yield callback means carry on; otherwise its answer decides whether the decode
// continues.
bool yieldOnce(const DecodeCallbacks &cb) { return !cb.yield || cb.yield(); }

std::string hh(int v)
{
    std::string h = numtext::hex(v);
    // A one-digit result gets a leading zero: 5 gives "05", while 0xA5 stays "A5".
    return h.size() < 2 ? "0" + h : h;
}

// Two-character field, a blank before a single digit.
std::string field(int v) { return numtext::formatText(numtext::hex(v), "@@"); }

int64_t rounded(double x)
{
    // Ties round to even, then the result is clamped into int64 so the cast below always gets an
    // in-range value; NaN fails the first test and maps to the maximum.
    const double r = numtext::roundHalfEven(x);
    if (!(r < 9223372036854775807.0))
        return std::numeric_limits<int64_t>::max();
    if (r < -9223372036854775807.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

// Line feed, carriage return and codes 32 to 126 pass through; every other code is printed as '.'.
bool printable(int c) { return c == 10 || c == 13 || (c >= 32 && c <= 126); }

// Gives an empty string when no timeText callback is set.
std::string time(const DecodeCallbacks &cb, int64_t s) { return cb.timeText ? cb.timeText(s) : ""; }

} // namespace

DecodeResult serial(const SampleSpan &s, const DecodeRange &range, const SerialOptions &o, const DecodeCallbacks &cb,
                    TextSink &out)
{
    const int m = o.mask;
    int64_t p = range.start;
    // A rate code that yields zero samples per second ends the decode before any sample is read.
    if (samplesPerSecond(o.rateCode) == 0)
        return {p, DecodeEnd::BadRate};
    // The test !(baud > 0) also rejects NaN; infinities are rejected by isfinite.
    if (!(o.baud > 0) || !std::isfinite(o.baud))
        return {p, DecodeEnd::BadBaud};
    for (;;) {
        bool found = false;
        // The search stops one short of range.end. If no low sample appears by then, the decode
        // ends as Finished at that position.
        while (p < range.end - 1) {
            if ((s.at(p) & m) == 0) {
                found = true;
                break;
            }
            p = p + 1;
            progress(cb, p);
        }
        if (!found)
            return {p, DecodeEnd::Finished};
        if (!(o.baud > 0) || !std::isfinite(o.baud))
            return {p, DecodeEnd::BadBaud};
        const double spb = samplesPerSecond(o.rateCode) / o.baud;
        // Half a bit past the start edge is the middle of the start bit, so each later step of spb
        // lands in the middle of the next bit.
        double x = static_cast<double>(p) + spb / 2;
        const int n = o.sevenBits ? 7 : 8;
        // MSB-first weights start at the top bit of the frame (128 for eight bits, 64 for seven)
        // and halve; LSB-first weights start at 1 and double.
        int weight = o.msbFirst ? (n == 8 ? 128 : 64) : 1;
        int code = 0;
        for (int i = 0; i < n; ++i) {
            x = x + spb;
            if (s.at(rounded(x)) & m)
                code += weight;
            weight = o.msbFirst ? weight / 2 : weight * 2;
        }
        // Seven-bit frames skip one extra cell, so the stop bit is read two cells after the last
        // data bit instead of one.
        if (o.sevenBits)
            x = x + spb;
        x = x + spb;
        const int64_t stop = rounded(x);
        std::string text;
        // Hex mode writes two digits and a line break, Both mode writes 'c' = 0xHH, and the plain
        // mode writes only the character with no line break.
        if (o.display == DisplayMode::Hex)
            text = hh(code) + "\r\n";
        else if (o.display == DisplayMode::Both)
            text = (printable(code) ? "'" + std::string(1, char(code)) + "' = 0x" : "'.' = 0x") + hh(code) + "\r\n";
        else
            text = printable(code) ? std::string(1, char(code)) : ".";
        out.write(text);
        // A low stop bit writes a notice and ends the whole decode, returning the position of this
        // frame's start edge.
        if ((s.at(stop) & m) == 0) {
            out.write(" Invalid Stop Bit\r\n");
            return {p, DecodeEnd::Finished};
        }
        if (!yieldOnce(cb))
            return {p, DecodeEnd::Stopped};
        // The next search begins at the stop-bit sample. That sample is high, so the scan moves on
        // to the following low level.
        p = stop;
        if (p >= range.end - 1)
            return {p, DecodeEnd::Finished};
    }
}

// Walks SCL and SDA as a state machine, reading sample p - 1 at each step. The loop therefore
// covers samples range.start - 1 through range.end - 1, and every edge is judged against the
// previous step's levels.
DecodeResult i2c(const SampleSpan &s, const DecodeRange &range, const I2cOptions &o, const DecodeCallbacks &cb,
                 TextSink &out)
{
    int prevScl = 1, prevSda = 1, value = 0;
    double weight = 128;
    bool start = false, stop = false, address = false, ack = false;
    // Both lines must be high at range.start; otherwise the decode returns NotIdle at position 0.
    if ((s.at(range.start) & o.sclMask) == 0 || (s.at(range.start) & o.sdaMask) == 0)
        return {0, DecodeEnd::NotIdle};
    for (int64_t p = range.start; p <= range.end; ++p) {
        progress(cb, p);
        const int scl = (s.at(p - 1) & o.sclMask) ? 1 : 0;
        const int sda = (s.at(p - 1) & o.sdaMask) ? 1 : 0;
        bool go = true;
        if (prevScl == 1 && scl == 0) {
            // The falling edge that follows a whole byte is the acknowledge clock: SDA low before
            // it means ACK, SDA high means NACK.
            if (ack) {
                if (!o.justData)
                    out.write(prevSda == 1 ? " NACK\r\n" : " ACK\r\n");
                ack = false;
                go = yieldOnce(cb);
            } else if (!start && !stop) {
                value += static_cast<int>(weight) * prevSda;
                // Weights run 128, 64 and so on down to 1; halving 1 gives 0.5, which rounds
                // half-to-even to 0 and marks the eighth bit.
                weight = numtext::roundHalfEven(weight / 2);
                if (weight == 0) {
                    // The first byte after a START is the control byte. The upper seven bits are
                    // the address and the low bit is read or write, so 0xA1 prints address 50 and
                    // Read.
                    if (address) {
                        if (o.justData)
                            out.write("Command 0x" + field(value) + "\r\n");
                        else {
                            out.write("0x" + field(value) + " Control Byte: Slave Address " + field((value & 0xFE) / 2));
                            out.write((value & 1) ? " Read\r\n" : " Write\r\n");
                        }
                        address = false;
                    } else {
                        out.write("0x" + field(value) + "\r\n");
                    }
                    go = yieldOnce(cb);
                    value = 0;
                    weight = 128;
                    ack = true;
                }
            }
            // Once the START's own falling edge has passed, the next complete byte is treated as
            // the control byte.
            if (start)
                address = true;
            start = false;
            stop = false;
        } else if (prevScl == 1 && scl == 1) {
            // SDA changing while SCL stays high is a START when SDA falls and a STOP when SDA
            // rises; both reset the byte being built.
            if (prevSda == 1 && sda == 0) {
                out.write(o.justData ? "\r\n" : "\r\nSTART");
                out.write("\r\n");
                start = true;
                address = false;
                ack = false;
                go = yieldOnce(cb);
                value = 0;
                weight = 128;
            } else if (prevSda == 0 && sda == 1) {
                if (!o.justData)
                    out.write("\r\nSTOP\r\n");
                stop = true;
                address = false;
                ack = false;
                value = 0;
                weight = 128;
                go = yieldOnce(cb);
            }
        }
        prevScl = scl;
        prevSda = sda;
        if (!go)
            return {p, DecodeEnd::Stopped};
    }
    // A run that reaches the end reports the position one past range.end.
    return {range.end + 1, DecodeEnd::Finished};
}

// Waits for slave select to go low, or treats the bus as always selected when ssMask is 0. It then
// follows 16 SCK level changes (eight clock periods) and shifts one SDO bit and one SDI bit in on
// the edge type that soOnRising and siOnRising choose for each line. Hex bytes are gathered into
// rows, and any partial row is written when the decode ends.
DecodeResult spi(const SampleSpan &s, const DecodeRange &range, const SpiOptions &o, const DecodeCallbacks &cb,
                 TextSink &out)
{
    const int64_t last = range.end - 1;
    std::vector<int> sdoRow, sdiRow;
    const auto writeRow = [&](int64_t at) {
        std::string text = "\r\n" + time(cb, at) + "\r\nSDO: ";
        for (int b : sdoRow)
            text += hh(b) + " ";
        text += "\r\nSDI: ";
        for (int b : sdiRow)
            text += hh(b) + " ";
        text += "\r\n\r\n";
        out.write(text);
        sdoRow.clear();
        sdiRow.clear();
    };
    // A partial hex row is flushed with the time of the last sample before the result is returned.
    const auto finish = [&](int64_t p, DecodeEnd end) {
        if (!sdoRow.empty())
            writeRow(last);
        return DecodeResult{p, end};
    };
    int64_t p = range.start;
    for (;;) {
        if (!yieldOnce(cb))
            return finish(p, DecodeEnd::Stopped);
        bool selected = false;
        while (p < last) {
            if (o.ssMask == 0 || (s.at(p) & o.ssMask) == 0) {
                selected = true;
                break;
            }
            p = p + 1;
            progress(cb, p);
        }
        if (!selected)
            return finish(p, DecodeEnd::Finished);
        int sdo = 0, sdi = 0;
        bool dropped = false;
        for (int t = 1; t <= 16 && !dropped; ++t) {
            const int level = (s.at(p) & o.sckMask) ? 1 : 0;
            int64_t d = p;
            for (;;) {
                d = d + 1;
                progress(cb, d);
                // If the range ends partway through a byte, the decode finishes without printing
                // that byte.
                if (d >= last)
                    return finish(d, DecodeEnd::Finished);
                if (((s.at(d) & o.sckMask) ? 1 : 0) != level)
                    break;
            }
            p = d;
            // Select going high on any of the first 14 changes drops the byte and restarts the
            // search; on the last two changes it is ignored.
            if (t < 15 && o.ssMask != 0 && (s.at(d) & o.ssMask) != 0) {
                dropped = true;
                continue;
            }
            // A change from a high level is a falling edge.
            const bool falling = level == 1;
            // MSB-first shifts left; LSB-first shifts right and puts the new bit into bit 7. Bits
            // 1,0,0,0,0,0,0,0 therefore give 128 MSB-first and 1 LSB-first.
            const auto take = [&](int &v, int b) { v = o.msbFirst ? 2 * v + b : v / 2 + 128 * b; };
            if (falling ? !o.soOnRising : o.soOnRising)
                take(sdo, (s.at(d) & o.soMask) ? 1 : 0);
            if (falling ? !o.siOnRising : o.siOnRising)
                take(sdi, (s.at(d) & o.siMask) ? 1 : 0);
        }
        if (dropped)
            continue;
        const auto character = [](int c) { return printable(c) ? std::string(1, char(c)) : std::string("."); };
        if (o.display == DisplayMode::Hex) {
            sdoRow.push_back(sdo);
            sdiRow.push_back(sdi);
            // Rows hold at most 2001 bytes; a bytesPerRow of 0 or below writes each byte on its
            // own row. While select stays low, the next byte starts straight away at p.
            const double perRow = o.bytesPerRow > 2001 ? 2001 : o.bytesPerRow;
            if (perRow <= static_cast<double>(sdoRow.size()))
                writeRow(p);
        } else if (o.display == DisplayMode::Both) {
            out.write("'" + character(sdo) + "' = 0x" + hh(sdo) + "  ");
            out.write("'" + character(sdi) + "' = 0x" + hh(sdi) + "\r\n");
        } else {
            out.write(character(sdo) + "  ");
            out.write(character(sdi) + "\r\n");
        }
    }
}

DecodeResult ps2(const SampleSpan &s, const DecodeRange &range, const Ps2Options &o, const DecodeCallbacks &cb,
                 TextSink &out)
{
    const int64_t last = range.end - 1;
    int64_t p = range.start;
    const auto clock = [&](int64_t i) { return (s.at(i) & o.clockMask) ? 1 : 0; };
    const auto data = [&](int64_t i) { return (s.at(i) & o.dataMask) ? 1 : 0; };
    for (;;) {
        bool low = false;
        while (p < last) {
            if (clock(p) == 0) {
                low = true;
                break;
            }
            p = p + 1;
            progress(cb, p);
        }
        if (!low)
            return {p, DecodeEnd::Finished};
        // If data was high just before the clock fell, the code waits while the clock stays low.
        // Data falling marks a host frame, and the clock rising first means no frame. When data
        // was already low, a device frame starts at once.
        bool host = false;
        if (data(p - 1) == 1) {
            bool noFrame = false;
            for (;;) {
                if (p >= last)
                    return {p, DecodeEnd::Finished};
                if (data(p) == 0) {
                    host = true;
                    break;
                }
                if (clock(p) == 1) {
                    noFrame = true;
                    break;
                }
                p = p + 1;
                progress(cb, p);
            }
            // A pulse that is not a frame is skipped by one sample, and the search starts again.
            if (noFrame) {
                p = p + 1;
                progress(cb, p);
                if (!yieldOnce(cb))
                    return {p, DecodeEnd::Stopped};
                continue;
            }
        }
        const int64_t frameStart = p;
        int value = 0, startBit = 0, parity = 0, stopBit = 0, ackBit = 0;
        // One transition: returns false when the range ends first.
        bool rising = false;
        int bit = 0;
        // Moves p to the next change of clock level, records whether that change was rising, and
        // samples data at it. It returns false when the range runs out first.
        const auto transition = [&]() {
            const int level = clock(p);
            int64_t d = p;
            for (;;) {
                d = d + 1;
                progress(cb, d);
                if (d >= last) {
                    p = d;
                    return false;
                }
                if (clock(d) != level)
                    break;
            }
            p = d;
            rising = level == 0;
            bit = data(d);
            return true;
        };
        const auto take = [&]() { value = o.msbFirst ? 2 * value + bit : value / 2 + 128 * bit; };
        bool complete = true;
        // A device frame starts with the clock low, so its 16 changes alternate rising and
        // falling. The eight data bits are taken on the falling edges, and parity and stop are
        // then read two changes apart.
        if (!host) {
            for (int t = 0; t < 16 && complete; ++t)
                if ((complete = transition()) && !rising)
                    take();
            complete = complete && transition() && transition();
            parity = bit;
            complete = complete && transition() && transition();
            stopBit = bit;
            complete = complete && transition();
        } else {
            // A host frame reads its start bit on the first change, then takes its data bits on
            // rising edges and adds an acknowledge bit after the stop bit.
            complete = transition();
            startBit = bit;
            for (int t = 0; t < 16 && complete; ++t)
                if ((complete = transition()) && rising)
                    take();
            complete = complete && transition() && transition();
            parity = bit;
            complete = complete && transition() && transition();
            stopBit = bit;
            complete = complete && transition();
            ackBit = bit;
            complete = complete && transition();
        }
        // A frame cut short by the end of the range prints nothing and ends as Finished.
        if (!complete)
            return {p, DecodeEnd::Finished};
        std::string line = numtext::formatText(time(cb, frameStart), "!@@@@@@@@@ ");
        line += host ? "Host:   " : "Device: ";
        line += hh(value) + " ";
        if (startBit == 1)
            line += ", Start Bit Error";
        int ones = 0;
        for (int b = 0; b < 8; ++b)
            ones += (value >> b) & 1;
        // Parity is odd: the data ones plus the parity bit must make an odd count. Value 0x03 has
        // two ones, so it needs parity 1, and a parity of 0 reports "Parity Bit Error = 0".
        if (ones % 2 == 1 && parity == 1)
            line += ", Parity Bit Error = 1";
        if (ones % 2 == 0 && parity == 0)
            line += ", Parity Bit Error = 0";
        if (stopBit == 0)
            line += ", Stop Bit Error";
        if (ackBit == 1)
            line += ", ACK Bit Error";
        out.write(line + "\r\n");
        if (!yieldOnce(cb))
            return {p, DecodeEnd::Stopped};
    }
}

} // namespace quelb::decode::literal

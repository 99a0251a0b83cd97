#include "decodecore/decoders.h"

#include "numtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelb::decode {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::string_view kCrLf = "\r\n";

// A small text built in place, written to the sink in one piece.
class Line {
public:
    Line &operator<<(std::string_view s)
    {
        const size_t n = std::min(s.size(), buf_.size() - used_);
        std::copy_n(s.data(), n, buf_.data() + used_);
        used_ += n;
        return *this;
    }
    Line &operator<<(char c) { return *this << std::string_view(&c, 1); }
    Line &hex(int code) { return *this << kDigits[(code >> 4) & 15] << kDigits[code & 15]; }
    // Blank-padded: 5 gives " 5".
    Line &hexField(int code)
    {
        return code < 16 ? (*this << ' ' << kDigits[code & 15]) : hex(code);
    }
    std::string_view text() const { return {buf_.data(), used_}; }

private:
    std::array<char, 96> buf_{};
    size_t used_ = 0;
};

bool keepGoing(const DecodeCallbacks &cb) { return !cb.yield || cb.yield(); }

std::string timeText(const DecodeCallbacks &cb, int64_t sample)
{
    return cb.timeText ? cb.timeText(sample) : std::string();
}

// Takes bit b into a byte: msb first shifts left, lsb first shifts in from the top.
inline int takeBit(int value, bool bit, bool msbFirst)
{
    return msbFirst ? 2 * value + bit : value / 2 + 128 * bit;
}

// Serial characters in the chosen display mode.
void writeSerialCharacter(TextSink &out, int code, DisplayMode mode)
{
    Line line;
    const bool printable = isPrintable(code);
    switch (mode) {
    case DisplayMode::Hex: line.hex(code) << kCrLf; break;
    case DisplayMode::Both:
        if (printable)
            line << '\'' << static_cast<char>(code) << "' = 0x";
        else
            line << "'.' = 0x";
        line.hex(code) << kCrLf;
        break;
    case DisplayMode::Ascii: line << (printable ? static_cast<char>(code) : '.'); break;
    }
    out.write(line.text());
}

bool validBaud(double baud) { return baud > 0 && std::isfinite(baud); }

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

bool isPrintable(int code) { return code == 10 || code == 13 || (code >= 32 && code <= 126); }

std::string hex2(int code)
{
    Line line;
    line.hex(code);
    return std::string(line.text());
}

std::string bothForm(int code)
{
    return (isPrintable(code) ? "'" + std::string(1, static_cast<char>(code)) + "'" : std::string("'.'")) +
           " = 0x" + hex2(code);
}

DecodeResult decodeSerial(const SampleSpan &s, const DecodeRange &range, const SerialOptions &options,
                          const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t m = options.mask;
    const int64_t limit = range.end - 1;
    int64_t p = range.start;
    if (samplesPerSecond(options.rateCode) == 0)
        return {p, DecodeEnd::BadRate};
    if (!validBaud(options.baud))
        return {p, DecodeEnd::BadBaud};
    for (;;) {
        // Start bit: the first sample with the line low.
        const int64_t start = findChange(s, p, limit, m, m);
        reportProgress(cb, p, start);
        p = start;
        if (p >= limit)
            return {p, DecodeEnd::Finished};

        const double rate = samplesPerSecond(options.rateCode);
        if (rate == 0)
            return {p, DecodeEnd::BadRate};
        if (!validBaud(options.baud))
            return {p, DecodeEnd::BadBaud};
        const double perBit = rate / options.baud;
        const int bits = options.sevenBits ? 7 : 8;
        const bool msbFirst = options.msbFirst;
        double x = static_cast<double>(p) + perBit / 2;
        int code = 0;
        for (int i = 0; i < bits; ++i) {
            x = x + perBit;
            const bool bit = (s.at(roundPosition(x)) & m) != 0;
            if (bit)
                code += msbFirst ? 1 << (bits - 1 - i) : 1 << i;
        }
        if (options.sevenBits)
            x = x + perBit;
        x = x + perBit;
        const int64_t stop = roundPosition(x);
        writeSerialCharacter(out, code, options.display);
        if ((s.at(stop) & m) == 0) {
            out.write(" Invalid Stop Bit\r\n");
            return {p, DecodeEnd::Finished};
        }
        if (!keepGoing(cb))
            return {p, DecodeEnd::Stopped};
        p = stop;
        if (p >= limit)
            return {p, DecodeEnd::Finished};
    }
}

DecodeResult decodeI2c(const SampleSpan &s, const DecodeRange &range, const I2cOptions &options,
                       const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t sclMask = options.sclMask, sdaMask = options.sdaMask;
    const uint8_t both = sclMask | sdaMask;
    {
        const uint8_t first = s.at(range.start);
        if ((first & sclMask) == 0 || (first & sdaMask) == 0)
            return {0, DecodeEnd::NotIdle};
    }
    bool prevScl = true, prevSda = true;
    int value = 0, weight = 128;
    bool startSeen = false, stopSeen = false, addressNext = false, ackPending = false;

    // One step of the state machine at position p, looking at sample p - 1.
    auto step = [&](int64_t p) -> bool {
        const uint8_t v = s.at(p - 1);
        const bool scl = (v & sclMask) != 0, sda = (v & sdaMask) != 0;
        bool go = true;
        if (prevScl && !scl) {
            if (ackPending) {
                if (!options.justData)
                    out.write(prevSda ? " NACK\r\n" : " ACK\r\n");
                ackPending = false;
                go = keepGoing(cb);
            } else if (!startSeen && !stopSeen) {
                value += weight * prevSda;
                weight /= 2;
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
        p = changed + 1;
    }
    return {range.end + 1, DecodeEnd::Finished};
}

namespace {

// The byte pairs of a "Hex" row waiting to be written.
class SpiRow {
public:
    void add(int sdo, int sdi)
    {
        sdo_[static_cast<size_t>(count_)] = static_cast<uint8_t>(sdo);
        sdi_[static_cast<size_t>(count_)] = static_cast<uint8_t>(sdi);
        ++count_;
    }
    int count() const { return count_; }
    // Without a time (no stamps) the row begins with its "SDO: " line.
    void write(TextSink &out, const std::optional<std::string> &time)
    {
        // One buffer for every row of the decode, sized once and filled in place.
        const auto n = static_cast<size_t>(count_);
        const size_t stamp = time ? 2 * kCrLf.size() + time->size() : 0;
        text_.resize(stamp + 2 * (kLabel.size() + 3 * n + kCrLf.size()) + kCrLf.size());
        char *at = text_.data();
        if (time) {
            at = put(at, kCrLf);
            at = put(at, *time);
            at = put(at, kCrLf);
        }
        at = putLine(at, "SDO: ", sdo_);
        at = putLine(at, "SDI: ", sdi_);
        put(at, kCrLf);
        out.write(text_);
        count_ = 0;
    }

private:
    static constexpr std::string_view kLabel = "SDO: ";

    static char *put(char *at, std::string_view s) { return std::copy(s.begin(), s.end(), at); }
    char *putLine(char *at, std::string_view label, const std::array<uint8_t, kSpiRowCapacity> &bytes) const
    {
        at = put(at, label);
        for (int i = 0; i < count_; ++i) {
            const int b = bytes[static_cast<size_t>(i)];
            at[0] = kDigits[b >> 4];
            at[1] = kDigits[b & 15];
            at[2] = ' ';
            at += 3;
        }
        return put(at, kCrLf);
    }

    std::array<uint8_t, kSpiRowCapacity> sdo_{};
    std::array<uint8_t, kSpiRowCapacity> sdi_{};
    int count_ = 0;
    std::string text_;
};

void writeSpiPair(TextSink &out, int sdo, int sdi, DisplayMode mode)
{
    Line line;
    const auto character = [&](int code) { line << (isPrintable(code) ? static_cast<char>(code) : '.'); };
    if (mode == DisplayMode::Both) {
        line << '\''; character(sdo); line << "' = 0x"; line.hex(sdo) << "  ";
        line << '\''; character(sdi); line << "' = 0x"; line.hex(sdi) << kCrLf;
    } else {
        character(sdo); line << "  "; character(sdi); line << kCrLf;
    }
    out.write(line.text());
}

// The byte a data line sent: `levels` holds its level at each of the 16
// clock transitions (bit t for transition t + 1), of which every other one,
// from `first` on, is a sampling edge.
constexpr auto kEvenBits = [] {
    std::array<uint8_t, 256> t{}; // bits 0, 2, 4, 6 of the index as bits 0..3
    for (unsigned i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>((i & 1) | ((i >> 1) & 2) | ((i >> 2) & 4) | ((i >> 3) & 8));
    return t;
}();
constexpr auto kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned b = 0; b < 8; ++b)
            t[i] |= static_cast<uint8_t>(((i >> b) & 1) << (7 - b));
    return t;
}();
inline int spiByte(unsigned levels, int first, bool msbFirst)
{
    const unsigned x = levels >> first;
    // The first bit received in bit 0, where lsb first leaves it.
    const unsigned lsbFirst = kEvenBits[x & 0xFF] | (kEvenBits[(x >> 8) & 0xFF] << 4);
    return msbFirst ? kReversed[lsbFirst] : static_cast<int>(lsbFirst);
}

// Which of the 16 samples have a line of `mask` high, bit k for sample k.
inline unsigned linesHigh(const std::array<uint8_t, 16> &v, uint8_t mask)
{
#if defined(__SSE2__)
    const __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v.data())),
                                    _mm_set1_epi8(static_cast<char>(mask)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()))) ^ 0xFFFF;
#else
    unsigned high = 0;
    for (unsigned k = 0; k < 16; ++k)
        high |= static_cast<unsigned>((v[k] & mask) != 0) << k;
    return high;
#endif
}

// The clock's changes in the 128 samples from `from` on, when they all lie
// inside the buffer and before `limit`; none otherwise.
struct ClockWindow {
    uint64_t low = 0;
    uint64_t high = 0;
};
inline ClockWindow clockWindow(const SampleSpan &s, int64_t from, int64_t limit, uint8_t mask)
{
    // from <= limit here, so the difference cannot overflow.
    if (from < 1 || from > s.size - 128 || limit - from < 128)
        return {};
    return {changesFrom(s.data + from, mask), changesFrom(s.data + from + 64, mask)};
}

} // namespace

DecodeResult decodeSpi(const SampleSpan &s, const DecodeRange &range, const SpiOptions &options,
                       const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t ss = options.ssMask, sck = options.sckMask, so = options.soMask, si = options.siMask;
    const int64_t limit = range.end - 1;
    SpiRow row;
    ChangeScanner clock(s, sck);
    int64_t p = range.start;
    // The time text is asked for only when the row shows it.
    const auto stamp = [&](int64_t at) {
        return options.rowTimeStamp ? std::optional<std::string>(timeText(cb, at)) : std::nullopt;
    };
    const auto finish = [&](int64_t position, DecodeEnd end) {
        if (row.count() > 0)
            row.write(out, stamp(limit));
        return DecodeResult{position, end};
    };
    for (;;) {
        if (!keepGoing(cb))
            return finish(p, DecodeEnd::Stopped);
        // Inside a frame the select line is already low: no search needed.
        if (ss != 0 && !(p < limit && (s.at(p) & ss) == 0)) {
            const int64_t selected = findChange(s, p, limit, ss, ss);
            reportProgress(cb, p, selected);
            p = selected;
        }
        if (p >= limit)
            return finish(p, DecodeEnd::Finished);
        // Options change only at yield points, so one read per byte is a
        // read at every use.
        const bool soOnRising = options.soOnRising, siOnRising = options.siOnRising, msbFirst = options.msbFirst;
        const bool wasHigh = (s.at(p) & sck) != 0;
        const int64_t begin = p;
        // The sample at each transition and where it lies.
        std::array<uint8_t, 16> values{};
        std::array<int64_t, 16> at{};
        bool dropped = false;
        // Dense traffic: the byte's transitions are the set bits of one
        // 128-sample window, all before the limit, so they are taken without
        // a search or a test each, and the select line is tested afterwards.
        const int64_t from = p + 1;
        ClockWindow w = clockWindow(s, from, limit, sck);
        int t = 0;
        for (; t < 16 && (w.low | w.high) != 0; ++t) {
            const bool inLow = w.low != 0;
            const int64_t d = from + (inLow ? std::countr_zero(w.low) : 64 + std::countr_zero(w.high));
            if (inLow)
                w.low &= w.low - 1;
            else
                w.high &= w.high - 1;
            at[static_cast<size_t>(t)] = d;
            values[static_cast<size_t>(t)] = s.data[d];
        }
        if (t > 0) {
            // Transitions 1 to 14 end the byte when the select line is high.
            const unsigned deselected = linesHigh(values, ss) & ((1u << t) - 1) & 0x3FFF;
            dropped = deselected != 0;
            p = at[static_cast<size_t>(dropped ? std::countr_zero(deselected) : t - 1)];
        }
        for (; t < 16 && !dropped; ++t) {
            const int64_t d = clock.next(p, limit);
            if (d >= limit) {
                reportProgress(cb, begin, d);
                return finish(d, DecodeEnd::Finished);
            }
            p = d;
            values[static_cast<size_t>(t)] = s.at(d);
            dropped = t < 14 && (values[static_cast<size_t>(t)] & ss) != 0;
        }
        reportProgress(cb, begin, p);
        if (dropped)
            continue;
        // The first transition rises when the clock was low; each line is
        // sampled on every other transition, from the first one that is its edge.
        const int sdo = spiByte(linesHigh(values, so), soOnRising == wasHigh ? 1 : 0, msbFirst);
        const int sdi = spiByte(linesHigh(values, si), siOnRising == wasHigh ? 1 : 0, msbFirst);
        if (options.display == DisplayMode::Hex) {
            row.add(sdo, sdi);
            if (std::min(options.bytesPerRow, double{kSpiRowCapacity}) <= row.count())
                row.write(out, stamp(p));
        } else {
            writeSpiPair(out, sdo, sdi, options.display);
        }
    }
}

DecodeResult decodePs2(const SampleSpan &s, const DecodeRange &range, const Ps2Options &options,
                       const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t ck = options.clockMask, da = options.dataMask;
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
        if ((s.at(p - 1) & da) != 0) {
            // Clock held low with data high: a host request once data falls,
            // nothing when the clock rises first.
            const int64_t moved = ck == da ? p : findChange(s, p, limit, ck | da, da);
            reportProgress(cb, p, moved);
            p = moved;
            if (p >= limit)
                return {p, DecodeEnd::Finished};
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
        const int transitions = host ? 23 : 21;
        bool cut = false;
        bool wasHigh = (s.at(p) & ck) != 0;
        for (int t = 1; t <= transitions; ++t, wasHigh = !wasHigh) {
            const int64_t d = nextTransition(clock, p, limit, cb);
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
        if (startBit == 1)
            line += ", Start Bit Error";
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

namespace {

std::string cannedText(std::initializer_list<std::string_view> lines, std::string_view characters)
{
    std::string text;
    for (const auto line : lines)
        text.append(line).append(kCrLf);
    for (const char c : characters)
        text.append(bothForm(static_cast<unsigned char>(c))).append(kCrLf);
    return text;
}

} // namespace

std::string serialDemoText()
{
    return cannedText({"Decoding Asynchronous serial bus transactions between the X1 and X2 cursors.", "Please wait..."},
                      "Quelb WJ");
}

std::string i2cDemoText()
{
    return cannedText({"Start", "A1 Control Byte: Slave Address 50 Read", " ACK", "0", " NACK", "Start",
                       "A0 Control Byte: Slave Address 50 Write", " ACK", "0", " ACK", "Start",
                       "A1 Control Byte: Slave Address 50 Read", " ACK", "C0", " ACK", "47", " ACK", "5", " ACK",
                       "3", " ACK", "0", " ACK", "8", " ACK", "0", " ACK", "0", " NACK", "Stop"},
                      "");
}

std::string spiDemoText()
{
    return cannedText({"Decoding SPI serial bus transactions between the X1 and X2 cursors.", "Please wait..."},
                      "Quelb WJ");
}

std::string ps2DemoText()
{
    return cannedText({"Decoding PS2 serial bus transactions between the X1 and X2 cursors.", "Please wait..."},
                      "Quelb QV");
}

} // namespace quelb::decode

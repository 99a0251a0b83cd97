// The decoders on encoder traffic (the worked cases), and the fast cores
// against their literal steps.
#include "decodecore/decoders.h"
#include "literal.h"

#include "podsim/protocols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quelb::decode {
namespace {

using podsim::Traffic;

// Owns the samples the spans point into. whole() has an inclusive end, so an empty buffer gives
// {0, -1}.
struct Capture {
    std::vector<uint8_t> samples;
    SampleSpan span() const { return {samples.data(), static_cast<int64_t>(samples.size())}; }
    DecodeRange whole() const { return {0, static_cast<int64_t>(samples.size()) - 1}; }
};

// The traffic sampled at `rate`, after `lead` seconds of idle and with
// `tail` seconds of idle after it.
Capture capture(const Traffic &t, double rate, double lead = 50e-6, double tail = 50e-6)
{
    // The count is rounded up, so the buffer covers the lead, the traffic and the tail in full; at
    // 24 Msps each 50 µs of idle is 1200 samples.
    const auto count = static_cast<size_t>(std::ceil((lead + t.seconds + tail) * rate));
    return {podsim::sampleTraffic(t, rate, count, lead)};
}

// Time texts that name the sample, so stamps can be checked exactly.
std::string sampleName(int64_t s) { return "@" + std::to_string(s); }

// All four decoders share this signature, so decode and expectSame can take any of them.
template <typename Options> using Decoder = DecodeResult (*)(const SampleSpan &, const DecodeRange &, const Options &,
                                                             const DecodeCallbacks &, TextSink &);

// progress collects every reported position, and yields counts the yield callbacks, so two runs
// can be compared call for call.
struct Outcome {
    std::string text;
    std::vector<int64_t> progress;
    DecodeResult result;
    int yields = 0;
};

// One decode; `atYield` may change the options at the n-th yield point.
template <typename Options>
Outcome decode(Decoder<Options> decoder, const SampleSpan &s, const DecodeRange &range, Options options,
               const std::function<bool(int, Options &)> &atYield = {})
{
    // The decoder gets a reference to the local options copy, and atYield edits that same object,
    // so changes made at a yield apply to what is decoded next.
    Outcome o;
    StringSink sink;
    DecodeCallbacks cb;
    cb.progress = [&](int64_t p) { o.progress.push_back(p); };
    // The count goes up before atYield sees it, so the first yield is n = 1. With no atYield every
    // yield is counted and says continue.
    cb.yield = [&] { return atYield ? atYield(++o.yields, options) : (++o.yields, true); };
    // Stamps come out as "@<sample>", which lets the tests check them against exact indices.
    cb.timeText = sampleName;
    o.result = decoder(s, range, options, cb, sink);
    o.text = sink.text();
    return o;
}

// Each character is sent with its flag false; the invalid-stop case sets that flag true to break
// the stop bit.
std::vector<podsim::SerialCharacter> chars(std::string_view text)
{
    std::vector<podsim::SerialCharacter> out;
    for (char c : text)
        out.push_back({static_cast<uint8_t>(c), false});
    return out;
}

// ---------------------------------------------------------------- serial

TEST(SerialDecode, SamplesEachBitFromTheStartBitsMiddle)
{
    // 9600 baud at 24 Msps: 2500 samples per bit, the first data bit 3750
    // samples after the start. Only that one sample is high, so one sample
    // early or late reads 0x00.
    const int64_t start = 1000;
    // The line idles high for 1000 samples, falls for the start bit, and stays low except for one
    // sample at the first data bit's middle.
    std::vector<uint8_t> buf(40000, 0);
    std::fill(buf.begin(), buf.begin() + start, 1);
    buf[start + 3750] = 1;
    // The line goes high at the stop bit, so the frame ends with a valid stop and stays idle
    // afterwards.
    std::fill(buf.begin() + start + 3750 + 8 * 2500, buf.end(), 1);
    const SampleSpan s{buf.data(), static_cast<int64_t>(buf.size())};
    SerialOptions o;
    o.baud = 9600;
    o.display = DisplayMode::Hex;
    const Outcome out = decode(&decodeSerial, s, {0, s.size - 1}, o);
    // LSB first, only data bit 0 is high, so the byte is 0x01.
    EXPECT_EQ(out.text, "01\r\n");
    EXPECT_EQ(out.result.end, DecodeEnd::Finished);
}

TEST(SerialDecode, WorkedCases)
{
    struct Case {
        const char *name;
        podsim::SerialFormat format;
        std::vector<podsim::SerialCharacter> sent;
        double rate;
        int rateCode;
        SerialOptions options;
        std::string expected;
    };
    // Rate code 247 is the default and goes with the 24 Msps captures; the cases pair 167 with 16
    // Msps and 37 with 3 Msps.
    const auto opts = [](double baud, DisplayMode mode, bool seven = false, bool msb = false, int code = 247) {
        SerialOptions o;
        o.baud = baud;
        o.display = mode;
        o.sevenBits = seven;
        o.msbFirst = msb;
        o.rateCode = code;
        return o;
    };
    // Both writes "'c' = 0xNN" lines, showing 0x07 as '.' but a line feed raw. Ascii writes
    // characters with no line break, showing 0x01 as '.' and keeping \r. After an invalid stop bit
    // the text ends and 'C' is never decoded.
    const Case cases[] = {
        {"code 37 is 3 Msps", {3000, 8, podsim::Parity::None, false, 0}, chars("Hi"), 3e6, 37,
         opts(3000, DisplayMode::Both, false, false, 37), "'H' = 0x48\r\n'i' = 0x69\r\n"},
        {"7,1 msb, even parity", {9600, 7, podsim::Parity::Even, true, 0}, chars("AC"), 24e6, 247,
         opts(9600, DisplayMode::Ascii, true, true), "AC"},
        {"7,1 msb, odd parity", {9600, 7, podsim::Parity::Odd, true, 0}, chars("AC"), 24e6, 247,
         opts(9600, DisplayMode::Ascii, true, true), "AC"},
        {"hex 0A", {57600, 8, podsim::Parity::None, false, 0}, chars("\n"), 24e6, 247,
         opts(57600, DisplayMode::Hex), "0A\r\n"},
        {"both 07 and a raw line feed", {57600, 8, podsim::Parity::None, false, 1e-4}, chars("\a\n"), 24e6, 247,
         opts(57600, DisplayMode::Both), "'.' = 0x07\r\n'\n' = 0x0A\r\n"},
        {"ascii keeps one line", {115200, 8, podsim::Parity::None, false, 0}, chars("ok\x01\r"), 16e6, 167,
         opts(115200, DisplayMode::Ascii, false, false, 167), "ok.\r"},
        {"invalid stop ends it", {57600, 8, podsim::Parity::None, false, 0},
         {{'A', false}, {'B', true}, {'C', false}}, 24e6, 247, opts(57600, DisplayMode::Ascii),
         "AB Invalid Stop Bit\r\n"},
    };
    for (const Case &c : cases) {
        const Capture cap = capture(podsim::serialTraffic(0, c.format, c.sent), c.rate);
        EXPECT_EQ(decode(&decodeSerial, cap.span(), cap.whole(), c.options).text, c.expected) << c.name;
    }
}

TEST(SerialDecode, RangeEdges)
{
    const podsim::SerialFormat f{57600, 8, podsim::Parity::None, false, 0};
    // With no lead the capture starts at the first start bit, so sample 0 is already low.
    const Capture cap = capture(podsim::serialTraffic(0, f, chars("AB")), 24e6, 0, 100e-6);
    SerialOptions o;
    o.display = DisplayMode::Hex;
    // A range that begins while the line is low takes its first sample as the start bit.
    EXPECT_EQ(decode(&decodeSerial, cap.span(), cap.whole(), o).text, "41\r\n42\r\n");
    // A character whose stop bit lies past RangeEnd - 1 is still written whole, and
    // decoding ends there; the last sample searched for a start bit is RangeEnd - 2.
    const int64_t secondStart = roundPosition(24e6 / 57600 * 10);
    // End secondStart + 2 makes secondStart the last sample searched (RangeEnd - 2), so B is
    // found; one sample less, and it is missed.
    EXPECT_EQ(decode(&decodeSerial, cap.span(), {0, secondStart + 2}, o).text, "41\r\n42\r\n");
    EXPECT_EQ(decode(&decodeSerial, cap.span(), {0, secondStart + 1}, o).text, "41\r\n");
    // No start bit at all: nothing.
    const Outcome idle = decode(&decodeSerial, cap.span(), {cap.whole().end - 100, cap.whole().end}, o);
    EXPECT_EQ(idle.text, "");
    EXPECT_EQ(idle.result.position, cap.whole().end - 1);
}

TEST(SerialDecode, RefusesBadRatesAndBaudsAndReadsOptionsPerCharacter)
{
    const podsim::SerialFormat f{57600, 8, podsim::Parity::None, false, 0};
    const Capture cap = capture(podsim::serialTraffic(0, f, chars("ABC")), 24e6);
    SerialOptions o;
    // Zero, negative, NaN and infinite bauds are each refused before any text is written.
    for (const double baud : {0.0, -9600.0, double(NAN), double(INFINITY)}) {
        o.baud = baud;
        const Outcome out = decode(&decodeSerial, cap.span(), cap.whole(), o);
        EXPECT_EQ(out.result.end, DecodeEnd::BadBaud) << baud;
        EXPECT_EQ(out.text, "");
    }
    o.baud = 57600;
    // Code 36 gives 0 samples per second, which is refused as BadRate.
    o.rateCode = 36;
    EXPECT_EQ(decode(&decodeSerial, cap.span(), cap.whole(), o).result.end, DecodeEnd::BadRate);
    o.rateCode = 247;
    // Changed at the first yield (after "A"): the display for "B" on; a
    // baud of 0 at the second yield refuses "C" but keeps what was decoded.
    const Outcome changed = decode<SerialOptions>(&decodeSerial, cap.span(), cap.whole(), o,
                                                  [](int n, SerialOptions &opt) {
                                                      if (n == 1)
                                                          opt.display = DisplayMode::Hex;
                                                      if (n == 2)
                                                          opt.baud = 0;
                                                      return true;
                                                  });
    // The default display writes "'A' = 0x41". The Hex switch at yield 1 changes B's line, and the
    // zero baud at yield 2 ends with BadBaud but keeps the text already written.
    EXPECT_EQ(changed.text, "'A' = 0x41\r\n42\r\n");
    EXPECT_EQ(changed.result.end, DecodeEnd::BadBaud);
    // A yield point that says stop ends the decode there.
    const Outcome stopped = decode<SerialOptions>(&decodeSerial, cap.span(), cap.whole(), o,
                                                  [](int, SerialOptions &) { return false; });
    // Stopping at the first yield still leaves A written, so the yield falls after each character
    // is written.
    EXPECT_EQ(stopped.text, "'A' = 0x41\r\n");
    EXPECT_EQ(stopped.result.end, DecodeEnd::Stopped);
}

// ---------------------------------------------------------------- I2C

using podsim::I2cItem;
// Items for i2cTraffic: START, STOP, and a byte with its acknowledge, which defaults to ACK.
I2cItem S() { return {I2cItem::Start, 0, true}; }
I2cItem P() { return {I2cItem::Stop, 0, true}; }
I2cItem B(uint8_t v, bool ack = true) { return {I2cItem::Byte, v, ack}; }

TEST(I2cDecode, WorkedCases)
{
    struct Case {
        const char *name;
        std::vector<I2cItem> items;
        bool justData;
        std::string expected;
        bool hexPrefix = true;
    };
    // Bytes print as two hex digits, with a blank in place of a leading zero. The control byte
    // shows value >> 1 as the address and the low bit as Read or Write. justData writes "Command"
    // lines with no ACK, START or STOP lines. A byte after STOP is printed as plain data.
    const Case cases[] = {
        {"write to 0x50", {S(), B(0xA0), B(0x10), P()}, false,
         "\r\nSTART\r\n0xA0 Control Byte: Slave Address 50 Write\r\n ACK\r\n0x10\r\n ACK\r\n\r\nSTOP\r\n"},
        {"blank-padded hex and NACK", {S(), B(0x0B), B(0x05, false), P()}, false,
         "\r\nSTART\r\n0x B Control Byte: Slave Address  5 Read\r\n ACK\r\n0x 5\r\n NACK\r\n\r\nSTOP\r\n"},
        {"repeated START", {S(), B(0xA0), B(0x00), S(), B(0xA1), B(0x47, false), P()}, false,
         "\r\nSTART\r\n0xA0 Control Byte: Slave Address 50 Write\r\n ACK\r\n0x 0\r\n ACK\r\n"
         "\r\nSTART\r\n0xA1 Control Byte: Slave Address 50 Read\r\n ACK\r\n0x47\r\n NACK\r\n\r\nSTOP\r\n"},
        {"just the data", {S(), B(0xA1), B(0x47, false), P(), S(), B(0xA0), P()}, true,
         "\r\n\r\nCommand 0xA1\r\n0x47\r\n\r\n\r\nCommand 0xA0\r\n"},
        {"bytes after a STOP are data", {S(), B(0xA0), P(), B(0x33)}, false,
         "\r\nSTART\r\n0xA0 Control Byte: Slave Address 50 Write\r\n ACK\r\n\r\nSTOP\r\n0x33\r\n ACK\r\n"},
        {"bytes without 0x", {S(), B(0x0B), B(0x05, false), P()}, false,
         "\r\nSTART\r\n B Control Byte: Slave Address  5 Read\r\n ACK\r\n 5\r\n NACK\r\n\r\nSTOP\r\n", false},
    };
    for (const Case &c : cases) {
        // At 2 Msps a 100 kHz clock gives 20 samples per bit, and the 50 µs lead gives 100 idle
        // samples.
        const Capture cap = capture(podsim::i2cTraffic({1, 0, 100000, 0}, c.items), 2e6);
        I2cOptions o;
        o.justData = c.justData;
        o.hexPrefix = c.hexPrefix;
        const Outcome out = decode(&decodeI2c, cap.span(), cap.whole(), o);
        EXPECT_EQ(out.text, c.expected) << c.name;
        // The two-wire decoder always ends at RangeEnd + 1, whatever the traffic.
        EXPECT_EQ(out.result.position, cap.whole().end + 1) << c.name;
    }
}

TEST(I2cDecode, IdleRefusalAndRangeEdges)
{
    const Capture cap = capture(podsim::i2cTraffic({1, 0, 100000, 0}, {S(), B(0xA0), B(0x10), P()}), 2e6);
    // The range starts 50 samples into the traffic, after the START, while the bus is not idle, so
    // decoding is refused at position 0.
    const Outcome refused = decode(&decodeI2c, cap.span(), {100 + 50, cap.whole().end}, I2cOptions{});
    EXPECT_EQ(refused.result.end, DecodeEnd::NotIdle); // SDA low after the START
    EXPECT_EQ(refused.result.position, 0);
    EXPECT_EQ(refused.text, "");
    // Range start 0 compares the buffer's last sample with the idle state:
    // a last sample with SDA low makes a START (and, idle after it, a STOP) at the top.
    Capture lowEnd = cap;
    lowEnd.samples.back() = 0xFE;
    EXPECT_EQ(decode(&decodeI2c, lowEnd.span(), {0, 10}, I2cOptions{}).text, "\r\nSTART\r\n\r\nSTOP\r\n");
    // A byte cut by the range's end is not written.
    const int64_t midSecondByte = 100 + 10 + 20 * 9 + 20 * 4;
    EXPECT_EQ(decode(&decodeI2c, cap.span(), {0, midSecondByte}, I2cOptions{}).text,
              "\r\nSTART\r\n0xA0 Control Byte: Slave Address 50 Write\r\n ACK\r\n");
}

TEST(I2cDecode, JustDataCountsFromTheMomentItIsTicked)
{
    const Capture cap = capture(podsim::i2cTraffic({1, 0, 100000, 0}, {S(), B(0xA0), B(0x10), P()}), 2e6);
    // Ticked at the second yield point (after the control byte).
    const Outcome out = decode<I2cOptions>(&decodeI2c, cap.span(), cap.whole(), I2cOptions{},
                                           [](int n, I2cOptions &o) {
                                               // From the second yield on, justData is on. The
                                               // control byte's line is already written, but its
                                               // ACK line and the data byte's labels are not.
                                               o.justData = n >= 2;
                                               return true;
                                           });
    EXPECT_EQ(out.text, "\r\nSTART\r\n0xA0 Control Byte: Slave Address 50 Write\r\n0x10\r\n");
}

// ---------------------------------------------------------------- SPI

// Sample indices where SCK changes, from `from` on.
std::vector<int64_t> clockChanges(const Capture &c, uint8_t mask, int64_t from = 1)
{
    // Lists each index whose masked sample differs from the one before it; from defaults to 1 so
    // that i - 1 stays in the buffer.
    std::vector<int64_t> at;
    for (int64_t i = from; i < static_cast<int64_t>(c.samples.size()); ++i)
        if ((c.samples[i] & mask) != (c.samples[i - 1] & mask))
            at.push_back(i);
    return at;
}

TEST(SpiDecode, ModesAndBitOrders)
{
    for (int mode = 0; mode < 4; ++mode) {
        for (const bool msb : {true, false}) {
            podsim::SpiFormat f;
            f.mode = mode;
            f.msbFirst = msb;
            // One frame sends 0xA5 then 0x3C on SDO and 0x01 then 0x80 on SDI, with 2 µs of idle
            // on each side at 8 Msps.
            const Capture cap = capture(podsim::spiTraffic(f, {{{0xA5, 0x01}, {0x3C, 0x80}}}), 8e6, 2e-6, 2e-6);
            SpiOptions o;
            o.ssMask = 1;
            // Modes 0 and 3 latch both lines on rising clock edges, and modes 1 and 2 on falling
            // ones.
            o.soOnRising = o.siOnRising = mode == 0 || mode == 3;
            o.msbFirst = msb;
            o.display = DisplayMode::Both;
            // Each row pairs the SDO and SDI bytes sent at the same time, two blanks apart; bytes
            // that are not printable show as '.'.
            EXPECT_EQ(decode(&decodeSpi, cap.span(), cap.whole(), o).text,
                      "'.' = 0xA5  '<' = 0x3C\r\n'.' = 0x01  '.' = 0x80\r\n")
                << "mode " << mode << (msb ? " msb" : " lsb");
        }
    }
}

TEST(SpiDecode, SelectIsTestedUpToTheFourteenthTransition)
{
    podsim::SpiFormat f;
    const Capture base = capture(podsim::spiTraffic(f, {{{0x41, 0x42}, {0x43, 0x44}}}), 8e6, 2e-6, 2e-6);
    // edges is zero-based, so edges[t - 1] is transition t and edges[16] is the first edge of the
    // second byte.
    const std::vector<int64_t> edges = clockChanges(base, 2);
    for (const int t : {14, 15, 16}) {
        // SS goes high at the sample of transition t of the first byte and
        // low again just before the next byte's first edge.
        Capture c = base;
        // SS (bit 0) is raised from transition t up to one sample before the next byte's first
        // edge, so the second byte is always selected.
        for (int64_t i = edges[t - 1]; i < edges[16] - 1; ++i)
            c.samples[i] |= 1;
        SpiOptions o;
        o.ssMask = 1;
        o.display = DisplayMode::Ascii;
        // SS high at transition 14 drops the first byte pair, while at 15 or 16 it no longer does.
        EXPECT_EQ(decode(&decodeSpi, c.span(), c.whole(), o).text, t == 14 ? "B  D\r\n" : "A  C\r\nB  D\r\n")
            << "transition " << t;
    }
    // Without a select line the bytes are groups of sixteen transitions from the range's start.
    SpiOptions none;
    none.display = DisplayMode::Ascii;
    EXPECT_EQ(decode(&decodeSpi, base.span(), base.whole(), none).text, "A  C\r\nB  D\r\n");
    // An unfinished byte at the range's end is dropped.
    EXPECT_EQ(decode(&decodeSpi, base.span(), {0, edges[20]}, none).text, "A  C\r\n");
}

TEST(SpiDecode, HexRowsAndTheirStamps)
{
    podsim::SpiFormat f;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 20; ++i)
        bytes.push_back(static_cast<uint8_t>(i));
    const Capture cap = capture(podsim::spiTraffic(f, {{bytes, bytes}}), 8e6, 2e-6, 2e-6);
    const std::vector<int64_t> edges = clockChanges(cap, 2);
    SpiOptions o;
    o.ssMask = 1;
    const Outcome out = decode(&decodeSpi, cap.span(), cap.whole(), o);
    // A row is a blank line, the stamp, then the SDO and SDI lines, with every byte followed by a
    // blank, and a closing blank line.
    const auto row = [](int64_t stamp, int from, int n) {
        std::string bytes;
        for (int i = from; i < from + n; ++i)
            bytes += hex2(i) + " ";
        return "\r\n@" + std::to_string(stamp) + "\r\nSDO: " + bytes + "\r\nSDI: " + bytes + "\r\n\r\n";
    };
    // The default rows hold 8 pairs. Full rows are stamped at the last transition of their last
    // byte (index 8 * 16 - 1 is the 128th), and the final short row at RangeEnd - 1.
    EXPECT_EQ(out.text, row(edges[8 * 16 - 1], 0, 8) + row(edges[16 * 16 - 1], 8, 8) +
                            row(cap.whole().end - 1, 16, 4));
    // Rows without stamps begin with their "SDO: " line.
    SpiOptions unstamped = o;
    unstamped.rowTimeStamp = false;
    std::string expected = out.text;
    for (const int64_t stamp : {edges[8 * 16 - 1], edges[16 * 16 - 1], cap.whole().end - 1}) {
        const std::string head = "\r\n@" + std::to_string(stamp) + "\r\n";
        // Removes each stamp line, leaving only the rows themselves.
        expected.erase(expected.find(head), head.size());
    }
    EXPECT_EQ(decode(&decodeSpi, cap.span(), cap.whole(), unstamped).text, expected);

    // A row holds at most 2001 pairs, whatever "Bytes Per Row" says.
    const std::vector<uint8_t> many(2003, 0x0D);
    const Capture big = capture(podsim::spiTraffic(f, {{many, many}}), 8e6, 2e-6, 2e-6);
    o.bytesPerRow = 5000;
    const std::string text = decode(&decodeSpi, big.span(), big.whole(), o).text;
    const size_t firstRow = text.find("\r\n\r\n");
    // The first row's blanks are one after each "SDO:" and "SDI:" label plus one after each of
    // 2001 bytes on both lines; the 2 bytes left over start the next row.
    EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(firstRow), ' '), 2 + 2 * 2001);
    EXPECT_NE(text.find("SDO: 0D 0D \r\n", firstRow), std::string::npos);
    // ASCII writes code 13 raw.
    o.display = DisplayMode::Ascii;
    const Capture cr = capture(podsim::spiTraffic(f, {{{13}, {'x'}}}), 8e6, 2e-6, 2e-6);
    // In Ascii a row is the SDO character, two blanks and the SDI character, and code 13 goes out
    // as a raw carriage return.
    EXPECT_EQ(decode(&decodeSpi, cr.span(), cr.whole(), o).text, "\r  x\r\n");
}

// ---------------------------------------------------------------- PS/2

TEST(Ps2Decode, FramesAndTheirErrors)
{
    struct Case {
        const char *name;
        podsim::Ps2Frame frame;
        bool msbOption;
        std::string line; // after the stamp
    };
    // A frame is its host flag, its byte and four error flags, which are then set by name below.
    const auto device = [](uint8_t v) { return podsim::Ps2Frame{false, v, false, false, false, false}; };
    const auto host = [](uint8_t v) { return podsim::Ps2Frame{true, v, false, false, false, false}; };
    auto parity1 = device(0x1C), stop = device(0x1C), noAck = host(0xED), badStart = host(0xED);
    parity1.badParity = true;
    stop.badStop = true;
    noAck.noAck = true;
    badStart.badStart = true;
    auto zeroParity = device(0x00);
    zeroParity.badParity = true;
    // The parity error shows the parity bit's value as read; 0x00 with bad parity reads 0. With
    // the MSB option 0x01 is read reversed as 0x80.
    const Case cases[] = {
        {"keyboard 0x1C", device(0x1C), false, "Device: 1C \r\n"},
        {"parity 1", parity1, false, "Device: 1C , Parity Bit Error = 1\r\n"},
        {"0x00 parity 0", zeroParity, false, "Device: 00 , Parity Bit Error = 0\r\n"},
        {"stop low", stop, false, "Device: 1C , Stop Bit Error\r\n"},
        {"host frame", host(0xED), false, "Host:   ED \r\n"},
        {"no acknowledge", noAck, false, "Host:   ED , ACK Bit Error\r\n"},
        {"start high again", badStart, false, "Host:   ED , Start Bit Error\r\n"},
        {"msb option", device(0x01), true, "Device: 80 \r\n"},
    };
    for (const Case &c : cases) {
        // Each line starts with a 10-character padded stamp, which substr(10) skips.
        const Capture cap = capture(podsim::ps2Traffic({0, 1, 12500, false, 0}, {c.frame}), 1e6, 100e-6, 100e-6);
        Ps2Options o;
        o.msbFirst = c.msbOption;
        const Outcome out = decode(&decodePs2, cap.span(), cap.whole(), o);
        // The ASSERT ensures substr(10) is in range, since substr throws when its start is past
        // the end.
        ASSERT_GE(out.text.size(), 10u) << c.name;
        EXPECT_EQ(out.text.substr(10), c.line) << c.name;
    }
}

TEST(Ps2Decode, StampsAndRequestsWithoutFrames)
{
    const podsim::Ps2Format f{0, 1, 12500, false, 0};
    const Capture cap = capture(podsim::ps2Traffic(f, {{false, 0x1C}, {true, 0xF4}}), 1e6, 100e-6, 100e-6);
    // Walks forward to the first sample with the masked line low; it has no bound, so the line
    // must go low before the buffer ends.
    const auto firstLow = [&](uint8_t mask, int64_t from) {
        while ((cap.samples[from] & mask) != 0)
            ++from;
        return from;
    };
    const int64_t deviceStart = firstLow(1, 0);
    // 850 samples on is past the device frame's last clock pulse; the host frame starts where data
    // (mask 2) falls after the next clock low.
    const int64_t hostStart = firstLow(2, firstLow(1, deviceStart + 850)); // after the device frame's last pulse
    // Stamps padded to nine characters and a blank.
    const std::string a = "@" + std::to_string(deviceStart), b = "@" + std::to_string(hostStart);
    EXPECT_EQ(decode(&decodePs2, cap.span(), cap.whole(), Ps2Options{}).text,
              a + std::string(10 - a.size(), ' ') + "Device: 1C \r\n" + b + std::string(10 - b.size(), ' ') +
                  "Host:   F4 \r\n");
    // A clock held low with data high that ends without data falling is no
    // frame; decoding goes on after it.
    const Capture gapped = capture(podsim::ps2Traffic({0, 1, 12500, false, 500e-6}, {{false, 0x1C}, {true, 0xF4}}), 1e6,
                                   100e-6, 100e-6);
    Capture held(gapped);
    // Holds the clock (bit 0) low for 20 samples while data stays high; the text must match the
    // unmodified capture and still hold just two lines.
    for (int64_t i = 1300; i < 1320; ++i) // inside the gap after the device frame
        held.samples[static_cast<size_t>(i)] &= 0xFE;
    const std::string text = decode(&decodePs2, held.span(), held.whole(), Ps2Options{}).text;
    EXPECT_EQ(text, decode(&decodePs2, gapped.span(), gapped.whole(), Ps2Options{}).text);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // A frame cut off by the range's end writes nothing.
    EXPECT_EQ(decode(&decodePs2, cap.span(), {0, deviceStart + 500}, Ps2Options{}).text, "");
}

// ---------------------------------------------------------------- fast against literal

// Random level runs on all eight lines, with some single-sample glitches.
std::vector<uint8_t> randomRuns(std::mt19937_64 &rng, size_t n, int meanRun)
{
    // Starts with all lines high, and each sample flips one line with chance 1 / meanRun. About
    // one sample in 5000 gets random bits XORed in for that sample only, since level is left
    // unchanged.
    std::vector<uint8_t> buf(n);
    uint8_t level = 0xFF;
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<int>(rng() % static_cast<uint64_t>(meanRun)) == 0)
            level ^= static_cast<uint8_t>(1u << (rng() % 8));
        buf[i] = level;
        if (rng() % 5000 == 0)
            buf[i] ^= static_cast<uint8_t>(rng());
    }
    return buf;
}

void glitch(std::mt19937_64 &rng, std::vector<uint8_t> &buf, int count)
{
    // Flips one line at count random places. The empty check avoids rng() % 0, which would divide
    // by zero.
    for (int k = 0; k < count && !buf.empty(); ++k)
        buf[rng() % buf.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
}

DecodeRange randomRange(std::mt19937_64 &rng, int64_t n)
{
    // Both cursors span -10 to n + 9, so ranges can start before the buffer or end past it.
    const int64_t a = static_cast<int64_t>(rng() % static_cast<uint64_t>(n + 20)) - 10;
    const int64_t b = static_cast<int64_t>(rng() % static_cast<uint64_t>(n + 20)) - 10;
    // A quarter of the draws cover the whole buffer and a quarter have equal cursors (possibly
    // outside the buffer). The rest are ordered with the start clamped to 0 but the end left free.
    switch (rng() % 4) {
    case 0: return {0, n - 1};
    case 1: return {a, a}; // equal cursors
    default: return {std::max<int64_t>(0, std::min(a, b)), std::max(a, b)};
    }
}

template <typename Options>
void expectSame(Decoder<Options> fast, Decoder<Options> slow, const SampleSpan &s, const DecodeRange &r,
                const Options &o, uint64_t seed, const std::function<void(std::mt19937_64 &, Options &)> &change,
                const std::string &what)
{
    // The same seeded option changes at every yield point of both runs.
    const auto run = [&](Decoder<Options> decoder) {
        // Each run restarts from the same seed, so the two decoders get the same option changes
        // and stop decisions as long as they yield in step.
        std::mt19937_64 rng(seed);
        return decode<Options>(decoder, s, r, o, [&](int, Options &opt) {
            change(rng, opt);
            // About one yield in 500 says stop, so the Stopped ending is compared too.
            return rng() % 500 != 0;
        });
    };
    // Text, every progress report, the end position, the end reason and the yield count must all
    // match.
    const Outcome a = run(fast), b = run(slow);
    ASSERT_EQ(a.text, b.text) << what;
    ASSERT_EQ(a.progress, b.progress) << what;
    ASSERT_EQ(a.result.position, b.result.position) << what;
    ASSERT_EQ(a.result.end, b.result.end) << what;
    ASSERT_EQ(a.yields, b.yields) << what;
}

std::string describe(const DecodeRange &r, uint64_t seed)
{
    return "range " + std::to_string(r.start) + ".." + std::to_string(r.end) + " seed " + std::to_string(seed);
}

// A mask with one random line set.
uint8_t bit(std::mt19937_64 &rng) { return static_cast<uint8_t>(1u << (rng() % 8)); }

TEST(FastAgainstLiteral, SerialDecode)
{
    std::mt19937_64 rng(11);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> buf;
        SerialOptions o;
        o.rateCode = 247;
        if (round % 2 == 0) {
            // The first six rounds allow buffers of up to about 3 million samples, so long runs
            // cross many vector blocks; later rounds stay under 62000.
            buf = randomRuns(rng, 2000 + rng() % (round < 6 ? 3000000 : 60000), 40);
            o.mask = bit(rng);
            // 8 to 207 samples per bit at 24 Msps.
            o.baud = 24e6 / (8 + rng() % 200);
        } else {
            // Baud 1e6 / (1..20), 8 data bits in rounds of the form 4k + 1 and 7 otherwise, even
            // parity, a random bit order and a gap of 0, 10 or 20 µs.
            podsim::SerialFormat f{1e6 / (1 + rng() % 20), round % 4 == 1 ? 8 : 7, podsim::Parity::Even,
                                   rng() % 2 == 0, (rng() % 3) * 1e-5};
            std::vector<podsim::SerialCharacter> cs;
            for (int i = 0; i < 60; ++i)
                cs.push_back({static_cast<uint8_t>(rng()), rng() % 40 == 0});
            buf = capture(podsim::serialTraffic(3, f, cs), 24e6).samples;
            glitch(rng, buf, 5);
            o.mask = 8;
            // The decode baud is off by -3% to about +3%, so the sampling points drift from the
            // bit centres.
            o.baud = f.baud * (0.97 + 0.06 * static_cast<double>(rng() % 100) / 100);
        }
        const SampleSpan s{buf.data(), static_cast<int64_t>(buf.size())};
        const DecodeRange r = randomRange(rng, s.size);
        const uint64_t seed = rng();
        expectSame<SerialOptions>(&decodeSerial, &literal::serial, s, r, o, seed,
                                  [](std::mt19937_64 &g, SerialOptions &opt) {
                                      opt.display = static_cast<DisplayMode>(g() % 3);
                                      opt.sevenBits = g() % 2 == 0;
                                      opt.msbFirst = g() % 2 == 0;
                                      // About one yield in 50 zeroes the baud, which takes the
                                      // BadBaud ending.
                                      if (g() % 50 == 0)
                                          opt.baud = 0;
                                  },
                                  describe(r, seed));
    }
}

TEST(FastAgainstLiteral, I2cDecode)
{
    std::mt19937_64 rng(12);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> buf;
        I2cOptions o;
        if (round % 2 == 0) {
            // A mean run of 6 makes short pulses, with many false STARTs, STOPs and cut bytes.
            buf = randomRuns(rng, 2000 + rng() % (round < 6 ? 3000000 : 60000), 6);
            o.sclMask = bit(rng);
            o.sdaMask = bit(rng);
        } else {
            std::vector<I2cItem> items;
            for (int i = 0; i < 40; ++i) {
                const auto k = rng() % 6;
                items.push_back(k == 0 ? S() : k == 1 ? P() : B(static_cast<uint8_t>(rng()), rng() % 4 != 0));
            }
            // The clock is 100 to 400 kHz, sampled at 4 Msps.
            buf = capture(podsim::i2cTraffic({5, 6, 100000.0 * (1 + rng() % 4), 1e-5}, items), 4e6).samples;
            glitch(rng, buf, 5);
            o.sclMask = 32;
            o.sdaMask = 64;
        }
        const SampleSpan s{buf.data(), static_cast<int64_t>(buf.size())};
        const DecodeRange r = randomRange(rng, s.size);
        const uint64_t seed = rng();
        expectSame<I2cOptions>(&decodeI2c, &literal::i2c, s, r, o, seed,
                               [](std::mt19937_64 &g, I2cOptions &opt) { opt.justData = g() % 3 == 0; },
                               describe(r, seed));
    }
}

TEST(FastAgainstLiteral, SpiDecode)
{
    std::mt19937_64 rng(13);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> buf;
        SpiOptions o;
        if (round % 2 == 0) {
            buf = randomRuns(rng, 2000 + rng() % (round < 6 ? 3000000 : 60000), 4);
            // A third of the random rounds run with no select line.
            o.ssMask = rng() % 3 == 0 ? 0 : bit(rng);
            o.sckMask = bit(rng);
            o.soMask = bit(rng);
            o.siMask = bit(rng);
        } else {
            podsim::SpiFormat f;
            f.mode = static_cast<int>(rng() % 4);
            f.gapSeconds = 1e-6 * static_cast<double>(rng() % 5);
            // At 2 MHz a byte's 16 transitions fit in 128 samples, at 1 MHz they do not.
            f.clockHertz = round % 4 == 1 ? 1e6 : 2e6;
            std::vector<podsim::SpiFrame> frames(1 + rng() % 6);
            for (auto &fr : frames)
                for (size_t i = rng() % 30; i > 0; --i) {
                    fr.mosi.push_back(static_cast<uint8_t>(rng()));
                    fr.miso.push_back(static_cast<uint8_t>(rng()));
                }
            buf = capture(podsim::spiTraffic(f, frames), 24e6).samples;
            glitch(rng, buf, 3);
            // One round in four ignores the select line.
            o.ssMask = rng() % 4 == 0 ? 0 : 1;
        }
        const SampleSpan s{buf.data(), static_cast<int64_t>(buf.size())};
        const DecodeRange r = randomRange(rng, s.size);
        const uint64_t seed = rng();
        expectSame<SpiOptions>(&decodeSpi, &literal::spi, s, r, o, seed,
                               [](std::mt19937_64 &g, SpiOptions &opt) {
                                   opt.display = static_cast<DisplayMode>(g() % 3);
                                   opt.soOnRising = g() % 2 == 0;
                                   opt.siOnRising = g() % 2 == 0;
                                   opt.msbFirst = g() % 2 == 0;
                                   // Bytes per row runs from -1.5 to 9.5, so zero, negative and
                                   // fractional values reach the decoder.
                                   opt.bytesPerRow = static_cast<double>(g() % 12) - 1.5;
                               },
                               describe(r, seed));
    }
}

TEST(FastAgainstLiteral, Ps2Decode)
{
    std::mt19937_64 rng(14);
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> buf;
        Ps2Options o;
        if (round % 2 == 0) {
            buf = randomRuns(rng, 2000 + rng() % (round < 6 ? 3000000 : 60000), 5);
            o.clockMask = bit(rng);
            o.dataMask = bit(rng);
        } else {
            std::vector<podsim::Ps2Frame> frames;
            for (int i = 0; i < 12; ++i)
                frames.push_back({rng() % 3 == 0, static_cast<uint8_t>(rng()), rng() % 5 == 0, rng() % 7 == 0,
                                  rng() % 7 == 0, rng() % 7 == 0});
            // Clock rates of 10000 to 15999 Hz at 1 Msps; about one frame in five is a host frame,
            // and each error flag is set at random.
            buf = capture(podsim::ps2Traffic({2, 4, 10000.0 + static_cast<double>(rng() % 6000), false, 1e-4},
                                             frames),
                          1e6)
                      .samples;
            glitch(rng, buf, 4);
            o.clockMask = 4;
            o.dataMask = 16;
        }
        const SampleSpan s{buf.data(), static_cast<int64_t>(buf.size())};
        const DecodeRange r = randomRange(rng, s.size);
        const uint64_t seed = rng();
        expectSame<Ps2Options>(&decodePs2, &literal::ps2, s, r, o, seed,
                               [](std::mt19937_64 &g, Ps2Options &opt) { opt.msbFirst = g() % 2 == 0; },
                               describe(r, seed));
    }
}

TEST(DemoTexts, CannedLines)
{
    EXPECT_EQ(serialDemoText(), "Decoding Asynchronous serial bus transactions between the X1 and X2 cursors.\r\n"
                                "Please wait...\r\n'Q' = 0x51\r\n'u' = 0x75\r\n'e' = 0x65\r\n'l' = 0x6C\r\n"
                                "'b' = 0x62\r\n' ' = 0x20\r\n'W' = 0x57\r\n'J' = 0x4A\r\n");
    // The last 24 characters are the two final lines, each 12 characters long.
    EXPECT_EQ(ps2DemoText().substr(ps2DemoText().size() - 24), "'Q' = 0x51\r\n'V' = 0x56\r\n");
    const std::string i2c = i2cDemoText();
    // The I2C demo text has exactly 30 line feeds and begins with "Start".
    EXPECT_EQ(std::count(i2c.begin(), i2c.end(), '\n'), 30);
    EXPECT_EQ(i2c.substr(0, 7), "Start\r\n");
}

} // namespace
} // namespace quelb::decode

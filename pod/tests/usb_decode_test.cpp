// The USB decoding core through both of its writers: the window's text and
// the library's USBDecode ("usb.txt" and the packet records), on traffic
// from the simulated pod's encoder, and against the step-by-step decoders.
#include "decodecore/usb.h"
#include "podsim/usb_traffic.h"
#include "quelbpod/quelbpod.h"
#include "scratch_directory.h"
#include "usb_literal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace quelb::decode;
using podsim::usb::Speed;
using podsim::usb::Traffic;
namespace pid = podsim::usb::pid;

// Maps a sample rate back to a library rate code by trying each listed code with samplesPerSecond.
// It returns 0 when no listed code gives the rate exactly.
int rateCodeOf(double rate)
{
    for (int code : {247, 167, 127, 87, 67, 47, 37, 27, 17})
        if (samplesPerSecond(code) == rate)
            return code;
    return 0;
}

// The traffic sampled from its start; `phase` (0..1) moves the samples later
// against the edges by that part of a sample.
std::vector<uint8_t> sampled(const Traffic &bus, double rate, double phase = 0.25, int dp = 0, int dm = 1,
                             size_t extra = 200)
{
    // Room for the whole traffic at this rate plus `extra` more samples (200 by default) past its
    // end.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::ceil(bus.now() * rate)) + extra, 0);
    // D+ and D- go on lines dp and dm; the offset phase / rate shifts every sample by that
    // fraction of a sample period, e.g. 0.25 at 24 MHz is about 10.4 ns.
    bus.sampleInto(buffer, rate, dp, dm, phase / rate);
    return buffer;
}

// Window times are written as "t" plus the sample number, so expected texts can be built from
// sample positions.
std::string timeText(int64_t sample) { return "t" + std::to_string(sample); }

struct WindowOut {
    std::string text;
    std::vector<int64_t> progress;
};

// Runs the decoding core with the window writer over samples start to end, where end -1 means the
// last sample. The line masks are built from bit numbers dp and dm, and the progress positions
// reported along the way are collected. The filter is an address, as the filter tests use it, with
// 0 showing every address.
WindowOut decodeWindow(const std::vector<uint8_t> &buffer, bool full, double rate, double filter = 0,
                       bool sof = true, int64_t start = 0, int64_t end = -1, int dp = 0, int dm = 1)
{
    WindowOut out;
    StringSink sink;
    DecodeCallbacks callbacks;
    callbacks.progress = [&](int64_t p) { out.progress.push_back(p); };
    callbacks.timeText = timeText;
    UsbWindowWriter writer(sink, filter, sof, callbacks);
    UsbSettings settings;
    settings.dPlusMask = static_cast<uint8_t>(1 << dp);
    settings.dMinusMask = static_cast<uint8_t>(1 << dm);
    settings.fullSpeed = full;
    settings.samplesPerSecond = rate;
    settings.start = start;
    settings.end = end < 0 ? static_cast<int64_t>(buffer.size()) - 1 : end;
    decodeUsb({buffer.data(), static_cast<int64_t>(buffer.size())}, settings, kUsbWindowPolicy, callbacks, writer);
    out.text = sink.text();
    return out;
}

std::string readFile(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct LibraryOut {
    std::string text;
    std::vector<uint8_t> records;
    int32_t returned = 0;
    bool fileMade = false;
};

struct LibraryCall {
    int32_t endpointFilter = 999, addressFilter = 999, outSize = 4096, start = 0, end = -1;
    int32_t dp = 0, dm = 1, fullSpeed = 1, rateCode = 247, showSof = 1;
};

// Calls USBDecode inside a scratch directory, so usb.txt starts absent and is read back
// afterwards. The output buffer has 16 guard bytes of 0xEE past outSize, and any byte changed
// after the returned count fails the test.
LibraryOut decodeLibrary(const std::vector<uint8_t> &buffer, LibraryCall c)
{
    ScratchDirectory here;
    if (c.end < 0)
        c.end = static_cast<int32_t>(buffer.size()) - 1;
    // std::max keeps a negative outSize from turning into a huge size_t.
    std::vector<uint8_t> out(static_cast<size_t>(std::max(c.outSize, 0)) + 16, 0xEE);
    LibraryOut r;
    r.returned = USBDecode(buffer.data(), static_cast<int32_t>(buffer.size()), c.endpointFilter, c.addressFilter,
                           out.data(), c.outSize, c.start, c.end, c.dp, c.dm, c.fullSpeed, c.rateCode, c.showSof);
    r.records.assign(out.begin(), out.begin() + std::max(r.returned, 0));
    for (size_t i = r.records.size(); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "byte " << i << " written past the count";
    // fileMade tells an absent file from an empty one, since readFile of a missing file also gives
    // empty text.
    r.fileMade = std::filesystem::exists("usb.txt");
    r.text = readFile("usb.txt");
    return r;
}

// The same call on the usbliteral decoder, with the same default end, for exact comparison.
usbliteral::LibraryRun literalLibrary(const std::vector<uint8_t> &buffer, const LibraryCall &c)
{
    return usbliteral::library(buffer, c.endpointFilter, c.addressFilter, c.outSize, c.start,
                               c.end < 0 ? static_cast<int32_t>(buffer.size()) - 1 : c.end, c.dp, c.dm, c.fullSpeed,
                               c.rateCode, c.showSof);
}

// IN to address 2, endpoint 1, DATA0 89 00, ACK; the IN's SYNC begins at 5 ms.
Traffic inTransaction(Speed speed)
{
    Traffic bus(speed);
    // The 5 ms of idle puts the IN's SYNC at sample round(5e-3 × rate), the position both writers
    // print.
    bus.idle(5e-3).token(pid::In, 2, 1).data(pid::Data0, {0x89, 0x00}).handshake(pid::Ack).idle(20e-6);
    return bus;
}

// ---- worked cases ----

TEST(UsbDecode, InTransactionLineAndRecordAtEachSpeedAndRate)
{
    struct Case {
        Speed speed;
        double rate;
        double phase;
    };
    for (const Case c : {Case{Speed::Full, 24e6, 0.25}, Case{Speed::Full, 24e6, 0.75}, Case{Speed::Low, 24e6, 0.25},
                         Case{Speed::Low, 24e6, 0.9}, Case{Speed::Low, 3e6, 0.5}, Case{Speed::Low, 16e6, 0.3}}) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " phase " << c.phase);
        const auto buffer = sampled(inTransaction(c.speed), c.rate, c.phase);
        const bool full = c.speed == Speed::Full;
        // P is the IN's SYNC start in samples: 120000 at 24 MHz, 80000 at 16 MHz, 15000 at 3 MHz.
        const int64_t P = static_cast<int64_t>(std::llround(5e-3 * c.rate));
        const std::string time = timeText(P);
        // The window pads its time text to ten columns. The library's ten-digit number stays 5 at
        // every rate, so it follows the 5 ms start time rather than the sample number.
        EXPECT_EQ(decodeWindow(buffer, full, c.rate).text,
                  " \r\n" + time + std::string(10 - time.size(), ' ') + "IN     Add: 2   EndPoint: 1  DATA0 89 00  ACK ");
        const LibraryOut lib = decodeLibrary(buffer, {.fullSpeed = full, .rateCode = rateCodeOf(c.rate)});
        EXPECT_EQ(lib.text, "Showing all address\r\n 0000000005 IN     Add:2  EndPoint:1 DATA0 89 00  ACK \r\n");
        // Four bytes 05 00 00 00 followed by the data bytes 89 00, six in all.
        EXPECT_EQ(lib.records, (std::vector<uint8_t>{0x05, 0x00, 0x00, 0x00, 0x89, 0x00}));
        EXPECT_EQ(lib.returned, 6);
    }
}

TEST(UsbDecode, FullRecordBufferCutsTheRecordAndReturnsItsSize)
{
    const auto buffer = sampled(inTransaction(Speed::Full), 24e6);
    // With room for 5 bytes, the six-byte record is cut after 89 and 5 is returned, while usb.txt
    // is still written in full; outSize 0 returns 0.
    const LibraryOut lib = decodeLibrary(buffer, {.outSize = 5});
    EXPECT_EQ(lib.records, (std::vector<uint8_t>{0x05, 0x00, 0x00, 0x00, 0x89}));
    EXPECT_EQ(lib.returned, 5);
    EXPECT_NE(lib.text.find("ACK \r\n"), std::string::npos) << "the text goes on";
    EXPECT_EQ(decodeLibrary(buffer, {.outSize = 0}).returned, 0);
}

TEST(UsbDecode, SetupRequestTexts)
{
    struct Case {
        std::vector<uint8_t> setup;
        std::string window, library;
    };
    // The length comes little-endian from the last two bytes, so 40 00 gives 64 and 00 01 gives
    // 256. The descriptor type comes from the fourth byte: 01 is DEVICE, 03 is STRING, and 07 is
    // printed with no name.
    const Case cases[] = {
        {{0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00}, "GET DESCRIPTOR DEVICE Length: 64 ",
         "GET DESCRIPTOR DEVICE Length:64"},
        {{0x80, 0x06, 0x02, 0x03, 0x09, 0x04, 0x00, 0x01}, "GET DESCRIPTOR STRING Length: 256 ",
         "GET DESCRIPTOR STRING Length:256"},
        {{0x80, 0x06, 0x00, 0x07, 0x00, 0x00, 0x08, 0x00}, "GET DESCRIPTOR Length: 8 ", "GET DESCRIPTOR Length:8"},
        {{0x00, 0x05, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, "SET_ADDRESS  5 ", "SET_ADDRESS 5"},
        {{0x01, 0x0B, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00}, "SET_INTERFACE Alt Setting: 1  Interface: 2 ",
         "SET_INTERFACE Alt Setting:1  Interface:2"},
        {{0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, "SET_CONFIGURATION  1 ", "SET_CONFIGURATION 1"},
        {{0x82, 0x00, 0x00, 0x00, 0x81, 0x00, 0x02, 0x00}, "GET_STATUS ", "GET_STATUS "},
        {{0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "", ""},
    };
    for (const Case &c : cases) {
        Traffic bus(Speed::Full);
        bus.idle(10e-6).token(pid::Setup, 0, 0).data(pid::Data0, c.setup).handshake(pid::Ack).idle(10e-6);
        const auto buffer = sampled(bus, 24e6);
        std::string bytes;
        char hex[4];
        // Each byte is printed as "%02X ", and hex holds two digits, the space and the terminator.
        for (uint8_t b : c.setup) {
            std::snprintf(hex, sizeof hex, "%02X ", b);
            bytes += hex;
        }
        const std::string window = decodeWindow(buffer, true, 24e6).text;
        // The window writes two spaces after the EndPoint number and a space after its request
        // text; the library writes one space, and its request text runs straight into DATA0.
        // Request 0x10 in the last case adds no text in either writer.
        EXPECT_NE(window.find("EndPoint: 0  " + c.window + "DATA0 " + bytes + " ACK "), std::string::npos) << window;
        const std::string library = decodeLibrary(buffer, {}).text;
        EXPECT_NE(library.find("EndPoint:0 " + c.library + "DATA0 " + bytes + " ACK \r\n"), std::string::npos)
            << library;
    }
}

TEST(UsbDecode, StuffedBitIsDroppedWhateverItHolds)
{
    // DATA0, then one 0 and six 1s, the bit after them, then 0s for the first
    // byte's last bit, a zero byte and sixteen CRC bits: the first byte is
    // 0x7E whatever that bit is.
    for (uint8_t afterSixOnes : {0, 1}) {
        std::vector<uint8_t> bits{1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, afterSixOnes};
        bits.resize(bits.size() + 1 + 8 + 16, 0);
        Traffic bus(Speed::Full);
        bus.idle(10e-6).token(pid::In, 1, 1).rawPacket(bits, false).idle(10e-6);
        const auto buffer = sampled(bus, 24e6);
        // The data bits are 0, then six 1s, with the stuffed bit dropped and a final 0; read least
        // significant bit first, they give 0x7E.
        EXPECT_NE(decodeWindow(buffer, true, 24e6).text.find("DATA0 7E 00  "), std::string::npos);
        EXPECT_NE(decodeLibrary(buffer, {}).text.find("DATA0 7E 00  "), std::string::npos);
    }
}

TEST(UsbDecode, BadSyncOnlyInTheWindowAndUnlistedPidsAreInvalid)
{
    Traffic bus(Speed::Full);
    bus.idle(10e-6).badSyncNext().token(pid::In, 2, 1).handshake(pid::Nak);
    bus.token(pid::Ping, 2, 1).token(pid::Pre, 0, 0).idle(10e-6);
    const auto buffer = sampled(bus, 24e6);
    // The window reports the bad SYNC before the packet, ends the IN's line with NAK, and prints
    // the PING and the PRE each as Invalid Token. t240 is 10 µs at 24 MHz.
    EXPECT_EQ(decodeWindow(buffer, true, 24e6).text,
              "No sync Found\r\n \r\nt240      IN     Add: 2   EndPoint: 1  NAK Invalid Token \r\nInvalid Token \r\n");
    // The library has no SYNC check, so the same IN decodes without the message.
    EXPECT_EQ(decodeLibrary(buffer, {}).text, "Showing all address\r\n 0000000000 IN     Add:2  EndPoint:1 NAK \r\n"
                                              "Invalid Token \r\nInvalid Token \r\n");
}

// ---- filters ----

Traffic filterTraffic()
{
    Traffic bus(Speed::Full);
    bus.idle(10e-6);
    bus.token(pid::In, 3, 1).data(pid::Data0, {0x11}).handshake(pid::Ack);
    bus.sof(42);
    bus.token(pid::In, 5, 2).data(pid::Data1, {0x22}).handshake(pid::Ack);
    bus.token(pid::Ping, 3, 1);
    bus.token(pid::Out, 0, 1).data(pid::Data0, {0x33}).handshake(pid::Nak);
    return bus.idle(10e-6);
}

TEST(UsbDecode, WindowAddressFilter)
{
    const auto buffer = sampled(filterTraffic(), 24e6);
    const std::string all = decodeWindow(buffer, true, 24e6, 0).text;
    for (const char *piece : {"Add: 3 ", "DATA0 11", "SOF    42 ", "Add: 5 ", "DATA1 22", "Add: 0 ", "NAK "})
        EXPECT_NE(all.find(piece), std::string::npos) << piece;
    // With address 5, the packets of addresses 3 and 0 and their data drop out, but the SOF stays.
    const std::string five = decodeWindow(buffer, true, 24e6, 5).text;
    EXPECT_EQ(five.find("Add: 3"), std::string::npos);
    EXPECT_EQ(five.find("11"), std::string::npos);
    EXPECT_EQ(five.find("33"), std::string::npos);
    EXPECT_NE(five.find("SOF    42 \r\n"), std::string::npos);
    // The PING after the address-5 transaction is shown as Invalid Token at the end of that line.
    EXPECT_NE(five.find("Add: 5   EndPoint: 2  DATA1 22  ACK Invalid Token \r\n"), std::string::npos) << five;
    // No token of address 5 yet: the data and handshake after the first IN stay out.
    EXPECT_EQ(five.rfind("ACK "), five.find("ACK "));
    EXPECT_EQ(decodeWindow(buffer, true, 24e6, 0, false).text.find("SOF"), std::string::npos);
}

TEST(UsbDecode, LibraryEndpointAndAddressFilters)
{
    const auto buffer = sampled(filterTraffic(), 24e6);
    const std::string ep1 = decodeLibrary(buffer, {.endpointFilter = 1}).text;
    EXPECT_EQ(ep1.find("Add:5"), std::string::npos);
    EXPECT_EQ(ep1.find("DATA1"), std::string::npos);
    EXPECT_NE(ep1.find("SOF   42"), std::string::npos);
    EXPECT_NE(ep1.find("Add:3"), std::string::npos);
    const LibraryOut zero = decodeLibrary(buffer, {.addressFilter = 0});
    EXPECT_TRUE(zero.text.starts_with("Showing only device address 0\r\n"));
    EXPECT_EQ(zero.text.find("Add:3"), std::string::npos);
    EXPECT_NE(zero.text.find("Add:0  EndPoint:1 DATA0 33  NAK \r\n"), std::string::npos) << zero.text;
    // Five bytes: four leading bytes plus the single data byte 33.
    EXPECT_EQ(zero.records.size(), 5u) << "only the packet to address 0 is recorded";
    // With no filter (999), the three data packets give 5 + 5 + 5 = 15 bytes.
    EXPECT_EQ(decodeLibrary(buffer, {.addressFilter = 999}).records.size(), 15u);
}

TEST(UsbDecode, SofClearsSetupPendingEvenWhenNotShown)
{
    Traffic bus(Speed::Full);
    bus.idle(10e-6).token(pid::Setup, 0, 0).sof(7).data(pid::Data0, {0x80, 0x06, 0x00, 0x01, 0, 0, 0x40, 0});
    bus.idle(10e-6);
    const auto buffer = sampled(bus, 24e6);
    for (bool sof : {true, false})
        EXPECT_EQ(decodeWindow(buffer, true, 24e6, 0, sof).text.find("GET DESCRIPTOR"), std::string::npos);
    EXPECT_EQ(decodeLibrary(buffer, {.showSof = 0}).text.find("GET DESCRIPTOR"), std::string::npos);
}

// ---- line faults and range ends ----

TEST(UsbDecode, FullSpeedResetMidRangeAndToTheEnd)
{
    Traffic bus(Speed::Full);
    bus.idle(10e-6).reset(20e-6).idle(1e-6).token(pid::In, 2, 1).handshake(pid::Nak).idle(10e-6).reset(30e-6);
    // extra 0 leaves no idle tail, and cutting 240 samples (10 µs at 24 MHz) off the 30 µs reset
    // leaves it running up to the last sample.
    auto buffer = sampled(bus, 24e6, 0.25, 0, 1, 0);
    buffer.resize(buffer.size() - 24 * 10, 0); // the second reset lasts to the end
    const std::string window = decodeWindow(buffer, true, 24e6).text;
    // t744 is 10 µs idle + 20 µs reset + 1 µs idle = 31 µs, which is 744 samples at 24 MHz.
    EXPECT_EQ(window, "USB RESET\r\n \r\nt744      IN     Add: 2   EndPoint: 1  NAK USB RESET\r\n");
    EXPECT_EQ(decodeLibrary(buffer, {}).text,
              "Showing all address\r\nUSB RESET\r\n 0000000000 IN     Add:2  EndPoint:1 NAK \r\nUSB RESET\r\n");
}

TEST(UsbDecode, LowSpeedLongSe0EndsThePacketAndDecodesTheIdleAfterIt)
{
    Traffic bus(Speed::Low);
    bus.idle(20e-6).token(pid::In, 2, 1).reset(30e-6).idle(200e-6).handshake(pid::Ack).idle(20e-6);
    const auto buffer = sampled(bus, 24e6);
    const std::string window = decodeWindow(buffer, false, 24e6).text;
    EXPECT_NE(window.find("IN     Add: 2 "), std::string::npos);
    // At low speed the 30 µs SE0 ends the IN packet without being reported as a reset.
    EXPECT_EQ(window.find("RESET"), std::string::npos);
    // The SE0's end starts a packet of idle ones up to the ACK's end of packet.
    EXPECT_NE(window.find("No sync Found\r\nInvalid Token"), std::string::npos) << window;
}

TEST(UsbDecode, OverlongPacketIsAbandonedAndDecodingGoesOn)
{
    Traffic bus(Speed::Full);
    // 9100 raw bits, more than the 9001 bit reads after which a packet is abandoned, as the
    // low-speed test below relies on.
    bus.idle(10e-6).rawPacket(std::vector<uint8_t>(9100, 0), false).token(pid::Out, 4, 2).idle(10e-6);
    const auto buffer = sampled(bus, 24e6);
    // Decoding resumes inside the rest of the long packet, which reads as an invalid token.
    EXPECT_EQ(decodeLibrary(buffer, {}).text,
              "Showing all address\r\nInvalid Token \r\n 0000000000 OUT    Add:4  EndPoint:2 ");
    EXPECT_NE(decodeWindow(buffer, true, 24e6).text.find("OUT    Add: 4   EndPoint: 2  "), std::string::npos);
}

TEST(UsbDecode, LowSpeedSearchResumesRightAfterTheBitLimitInsideALongRun)
{
    // One K run of over 9000 bits, then an OUT token whose SYNC begins less
    // than a bit time after the 9001st read + 2.6 bit times, where the
    // abandoned packet's search resumes: a later resume would miss it.
    for (const double rate : {6e6, 24e6}) {
        SCOPED_TRACE(rate);
        // S is the number of samples per low-speed bit: 4 at 6 MHz, 16 at 24 MHz.
        const auto S = static_cast<int64_t>(rate / 1.5e6);
        Traffic bus(Speed::Low);
        bus.idle(2e-6).token(pid::Out, 4, 2).idle(10e-6);
        const auto token = sampled(bus, rate);
        // j is the idle value of the two bus lines, and k = j ^ 3 flips both D+ (bit 0) and D-
        // (bit 1), giving the other differential state.
        const uint8_t j = token[0], k = static_cast<uint8_t>(j ^ 3);
        // sync points at the first sample that leaves idle, where the token's SYNC begins.
        const auto sync = std::find_if(token.begin(), token.end(), [&](uint8_t v) { return v != j; });
        // A run's bits are read S/2 - 1 samples after its change, then every S.
        const int64_t last = 100 + (S / 2 - 1) + 9000 * S;
        std::vector<uint8_t> buffer(100, j);
        buffer.resize(static_cast<size_t>(last + 1), k);
        // Idle runs from last + 1 to last + 2.6 S + S/2, so the SYNC begins S/2 + 1 samples after
        // the resume point, within one bit. With S = 16, last = 100 + 7 + 144000 = 144107 and the
        // SYNC starts at 144107 + 41 + 1 + 8 = 144157.
        buffer.resize(static_cast<size_t>(last + S * 26 / 10 + 1 + S / 2), j);
        buffer.insert(buffer.end(), sync, token.end());

        const LibraryCall call{.fullSpeed = 0, .rateCode = rateCodeOf(rate)};
        const LibraryOut lib = decodeLibrary(buffer, call);
        // On this buffer, both writers must also match the literal decoders exactly.
        EXPECT_EQ(lib.text, literalLibrary(buffer, call).file);
        EXPECT_NE(lib.text.find("OUT    Add:4  EndPoint:2"), std::string::npos) << lib.text;
        const std::string window = decodeWindow(buffer, false, rate).text;
        EXPECT_EQ(window, usbliteral::window(buffer, 0, static_cast<int64_t>(buffer.size()) - 1, 0, 1, false, rate, 0,
                                             true, timeText)
                              .file);
        EXPECT_NE(window.find("OUT    Add: 4   EndPoint: 2"), std::string::npos) << window;
    }
}

TEST(UsbDecode, GlitchWritesNothingButClearsSetupPending)
{
    Traffic bus(Speed::Full);
    // Two samples of SE0: an end of packet before a second bit.
    bus.idle(10e-6).token(pid::Setup, 0, 0).glitch(0, 2.0 / 24e6).idle(2e-6);
    bus.data(pid::Data0, {0x80, 0x06, 0x00, 0x01, 0, 0, 0x40, 0}).handshake(pid::Ack).idle(10e-6);
    // Phase 0.5 puts samples halfway between edges, so the 2/24e6 s glitch covers two samples.
    const auto buffer = sampled(bus, 24e6, 0.5);
    const std::string window = decodeWindow(buffer, true, 24e6).text;
    EXPECT_EQ(window.find("GET DESCRIPTOR"), std::string::npos);
    // The glitch ended the SETUP's pending state, so the data that follows shows bare bytes with
    // no request text.
    EXPECT_NE(window.find("EndPoint: 0  DATA0 80 06 00 01 00 00 40 00  ACK "), std::string::npos) << window;
}

// ---- the mixed-signal program's low-speed window ----

std::string decodeLowSpeedWindow(const std::vector<uint8_t> &buffer, double rate)
{
    // Runs the core with the low-speed window writer and its policy over the whole buffer, with
    // the settings' default line masks and no callbacks.
    StringSink sink;
    UsbLowSpeedWindowWriter writer(sink);
    UsbSettings settings;
    settings.fullSpeed = false;
    settings.samplesPerSecond = rate;
    settings.end = static_cast<int64_t>(buffer.size()) - 1;
    decodeUsb({buffer.data(), static_cast<int64_t>(buffer.size())}, settings, kUsbLowSpeedWindowPolicy, {}, writer);
    return sink.text();
}

TEST(UsbDecode, LowSpeedWindowWritesALinePerPacket)
{
    const std::pair<double, double> ratesAndPhases[] = {{24e6, 0.25}, {24e6, 0.9}, {16e6, 0.3}, {3e6, 0.5}};
    for (const auto &[rate, phase] : ratesAndPhases) {
        SCOPED_TRACE(testing::Message() << "rate " << rate << " phase " << phase);
        // Each packet gets one line, with an empty line after the handshake, at every rate and
        // phase.
        EXPECT_EQ(decodeLowSpeedWindow(sampled(inTransaction(Speed::Low), rate, phase), rate),
                  "IN  Add: 2   EndPoint: 1 \r\nDATA0 89 00 \r\nACK \r\n\r\n");
    }
    // The request of a setup stage on a line of its own; no SYNC check,
    // every SOF, and unlisted PIDs are invalid.
    Traffic bus(Speed::Low);
    bus.idle(10e-6).badSyncNext().token(pid::Setup, 0, 0);
    bus.data(pid::Data0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00}).handshake(pid::Ack);
    bus.sof(42).token(pid::Ping, 2, 1).idle(20e-6);
    EXPECT_EQ(decodeLowSpeedWindow(sampled(bus, 24e6), 24e6),
              "SETUP  Add: 0   EndPoint: 0 \r\nGET DESCRIPTOR DEVICE Length: 64 \r\n"
              "DATA0 80 06 00 01 00 00 40 00 \r\nACK \r\n\r\nSOF  42 \r\nInvalid Token \r\n");
}

TEST(UsbDecode, LowSpeedWindowNeverResynchronises)
{
    // Bits 4 % long: a fixed step from the packet's start drifts off them
    // within the packet; sampling that restarts at every transition does not.
    Traffic bus(Speed::Low, 0.04);
    bus.idle(10e-6).token(pid::Out, 1, 1).data(pid::Data0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    bus.idle(20e-6);
    const auto buffer = sampled(bus, 24e6);
    EXPECT_NE(decodeWindow(buffer, false, 24e6).text.find("DATA0 12 34 56 78 9A BC DE F0 "), std::string::npos);
    // At 4 % per bit, a fixed step is half a bit off after about 12.5 bits, well inside these
    // eight data bytes.
    EXPECT_EQ(decodeLowSpeedWindow(buffer, 24e6).find("12 34 56 78 9A BC DE F0"), std::string::npos);
}

TEST(UsbDecode, RangeEndingInsideOrRightAfterAPacket)
{
    // The IN token's SYNC starts at 120000; at full speed its end of packet
    // begins at 120064, at low speed the first SE0 bit sample is 120519.
    const auto full = sampled(inTransaction(Speed::Full), 24e6);
    const auto low = sampled(inTransaction(Speed::Low), 24e6);
    struct Case {
        bool fullSpeed;
        int64_t end;
        std::string window, library;
    };
    const Case cases[] = {
        {true, 120050, "", ""},                   // inside the packet
        {true, 120070, "USB RESET\r\n", "USB RESET\r\n"}, // end of packet within six samples of E
        {false, 120520, "", ""},                  // end of packet at E - 1
        {false, 120521, " \r\nt120000   IN     Add: 2   EndPoint: 1  ",
         " 0000000005 IN     Add:2  EndPoint:1 "},
    };
    for (const Case &c : cases) {
        const auto &buffer = c.fullSpeed ? full : low;
        // The library's header line always comes first, so each case's library text is compared
        // after it.
        EXPECT_EQ(decodeWindow(buffer, c.fullSpeed, 24e6, 0, true, 0, c.end).text, c.window) << c.end;
        EXPECT_EQ(decodeLibrary(buffer, {.end = static_cast<int32_t>(c.end), .fullSpeed = c.fullSpeed}).text,
                  "Showing all address\r\n" + c.library)
            << c.end;
    }
}

// This only checks that decoding returns at 12, 8 and 1 MHz, which are below two samples per
// full-speed bit; the texts are not compared.
TEST(UsbDecode, FullSpeedBelowTwoSamplesPerBitStillEnds)
{
    for (double rate : {12e6, 8e6, 1e6}) {
        const auto buffer = sampled(filterTraffic(), rate);
        decodeWindow(buffer, true, rate);
        decodeLibrary(buffer, {.rateCode = rateCodeOf(rate)});
    }
}

TEST(UsbDecode, LibraryRangeIsNormalised)
{
    const auto buffer = sampled(inTransaction(Speed::Full), 24e6);
    const int32_t n = static_cast<int32_t>(buffer.size());
    // Start 100000 lies before the IN's SYNC at 120000. So swapped ends give the same text, and a
    // range stretching past both buffer ends gives the same records.
    const LibraryOut plain = decodeLibrary(buffer, {.start = 100000, .end = n - 1});
    EXPECT_EQ(decodeLibrary(buffer, {.start = n - 1, .end = 100000}).text, plain.text);
    EXPECT_EQ(decodeLibrary(buffer, {.start = -50, .end = n + 5000}).records, plain.records);
}

TEST(UsbDecode, LibraryRefusesArgumentsWithoutMakingTheFile)
{
    const auto buffer = sampled(inTransaction(Speed::Full), 24e6);
    uint8_t out[16];
    const int32_t n = static_cast<int32_t>(buffer.size());
    struct Call {
        const uint8_t *samples;
        int32_t count;
        uint8_t *out;
        int32_t dp, dm, rateCode;
    };
    for (const Call &c : {Call{nullptr, n, out, 0, 1, 247}, Call{buffer.data(), 0, out, 0, 1, 247},
                          Call{buffer.data(), n, nullptr, 0, 1, 247}, Call{buffer.data(), n, out, 8, 1, 247},
                          Call{buffer.data(), n, out, 0, -1, 247}, Call{buffer.data(), n, out, 0, 1, 246}}) {
        ScratchDirectory here;
        EXPECT_EQ(USBDecode(c.samples, c.count, 999, 999, c.out, 16, 0, n - 1, c.dp, c.dm, 1, c.rateCode, 1), 0);
        EXPECT_FALSE(std::filesystem::exists("usb.txt"));
    }
    ScratchDirectory here;
    // usb.txt is made a symbolic link to a path that does not exist; the call must return 0 and
    // create nothing at the link's target.
    std::filesystem::create_symlink(here.path() / "elsewhere", "usb.txt");
    EXPECT_EQ(USBDecode(buffer.data(), n, 999, 999, out, 16, 0, n - 1, 0, 1, 1, 247, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(here.path() / "elsewhere")) << "a planted link is not followed";
}

TEST(UsbDecode, PacketEndingOnTheLastSampleReadsNothingPastTheBuffer)
{
    // extra 0 leaves no samples after the traffic. Cuts of 500 to 539 samples pass the 480 samples
    // of trailing idle (20 µs at 24 MHz) and move the buffer's end through the end of the last
    // packet.
    auto full = sampled(inTransaction(Speed::Full), 24e6, 0.25, 0, 1, 0);
    for (size_t cut = 0; cut < 40; ++cut) {
        // Exactly sized copies, so a read past the end is caught by the sanitizers.
        std::vector<uint8_t> buffer(full.begin(), full.end() - static_cast<std::ptrdiff_t>(cut + 500));
        const auto lit = literalLibrary(buffer, {});
        const LibraryOut lib = decodeLibrary(buffer, {});
        EXPECT_EQ(lib.text, lit.file);
        EXPECT_EQ(decodeWindow(buffer, true, 24e6).text,
                  usbliteral::window(buffer, 0, static_cast<int64_t>(buffer.size()) - 1, 0, 1, true, 24e6, 0, true,
                                     timeText)
                      .file);
    }
}

// ---- the two writers ----

TEST(UsbDecode, WindowAndLibraryAgreeOnThePackets)
{
    // Clean traffic on sample boundaries: the two differ only in their texts.
    for (Speed speed : {Speed::Full, Speed::Low}) {
        podsim::usb::SceneTraffic scene;
        scene.speed = speed;
        const auto buffer = sampled(podsim::usb::enumerationTraffic(scene), 24e6, 0.5);
        std::string window = decodeWindow(buffer, speed == Speed::Full, 24e6).text;
        std::string library = decodeLibrary(buffer, {.fullSpeed = speed == Speed::Full}).text;
        // Reduce both to the packet words and numbers.
        auto words = [](std::string text, bool isWindow) {
            auto replaceAll = [&](const std::string &from, const std::string &to) {
                for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
                    text.replace(at, from.size(), to);
            };
            if (isWindow) {
                replaceAll("No sync Found\r\n", ""); // the library has no SYNC check
            } else {
                // Drops the library's first line, the address header.
                text = text.substr(text.find("\r\n") + 2);
                replaceAll("DATA", " DATA"); // a request's number runs into the data packet
            }
            std::vector<std::string> out;
            std::istringstream in(text);
            for (std::string w; in >> w;) {
                if (w.starts_with("t") && isWindow)
                    continue; // time texts differ by design
                // The library's ten-digit time numbers are skipped as well.
                if (!isWindow && w.size() == 10 && std::isdigit(static_cast<unsigned char>(w[0])))
                    continue;
                // Label words are split at the colon, because the window writes "Add: 2" and the
                // library writes "Add:2".
                if (w.starts_with("Add:") || w.starts_with("EndPoint:") || w.starts_with("Length:") ||
                    w.starts_with("Setting:") || w.starts_with("Interface:")) {
                    const auto colon = w.find(':');
                    out.push_back(w.substr(0, colon + 1));
                    if (colon + 1 < w.size())
                        out.push_back(w.substr(colon + 1));
                    continue;
                }
                out.push_back(w);
            }
            return out;
        };
        const auto a = words(window, true), b = words(library, false);
        EXPECT_EQ(a, b);
        // More than 200 words shows that the enumeration traffic decoded to many packets, not to
        // two empty lists.
        EXPECT_GT(a.size(), 200u);
    }
}

// ---- fast against literal ----

// Runs of random length and state on two lines (SE0 and SE1 included), and
// noise on the other lines.
std::vector<uint8_t> randomRuns(std::mt19937 &rng, size_t size, int dp, int dm)
{
    std::vector<uint8_t> b(size);
    std::uniform_int_distribution<int> state(0, 9), len(1, 40), noise(0, 255);
    std::uniform_int_distribution<int> longRun(0, 20);
    size_t i = 0;
    while (i < size) {
        const int s = state(rng);
        // States 0 to 3 give pair 1 (D+ only), 4 to 7 give pair 2 (D- only), 8 gives 0 (SE0) and 9
        // gives 3 (SE1).
        const uint8_t pair = s < 4 ? 1 : s < 8 ? 2 : s == 8 ? 0 : 3;
        // About one run in 21 is forty times longer, up to 1600 samples, so long runs also occur.
        const size_t n = static_cast<size_t>(longRun(rng) == 0 ? len(rng) * 40 : len(rng));
        for (size_t k = 0; k < n && i < size; ++k, ++i) {
            uint8_t v = static_cast<uint8_t>(noise(rng));
            // The other lines keep their noise; the two bus lines are cleared and then set from
            // pair.
            v = static_cast<uint8_t>(v & ~((1 << dp) | (1 << dm)));
            if (pair & 1)
                v |= static_cast<uint8_t>(1 << dp);
            if (pair & 2)
                v |= static_cast<uint8_t>(1 << dm);
            b[i] = v;
        }
    }
    return b;
}

// Enumeration traffic with a bit-rate error, a glitch, a bad SYNC and an
// unlisted PID, at a random edge phase.
std::vector<uint8_t> jitteryTraffic(std::mt19937 &rng, Speed speed, double rate)
{
    podsim::usb::SceneTraffic scene;
    scene.speed = speed;
    scene.bitRateError = std::uniform_real_distribution<double>(-0.01, 0.01)(rng);
    scene.glitch = scene.badSync = scene.badPid = true;
    const Traffic bus = podsim::usb::enumerationTraffic(scene);
    const double phase = std::uniform_real_distribution<double>(0, 1)(rng);
    // Only the first frames: the whole ten milliseconds is slow for the literal decoders.
    std::vector<uint8_t> buffer(static_cast<size_t>(rate * 8.2e-3));
    bus.sampleInto(buffer, rate, 0, 1, phase / rate);
    return buffer;
}

// Decodes one buffer both ways with random settings. The range is drawn from 0..n+20 in either
// order, or one time in three is the whole buffer; the window filter is 0, 5 or 2, and SOFs are
// shown or not. The library gets random filters, an output size from 0 to 300 and the same range.
// Texts, progress positions, records and return values must all match the literal decoders.
void compareWithLiteral(const std::vector<uint8_t> &buffer, std::mt19937 &rng, bool full, double rate, int dp, int dm)
{
    const int64_t n = static_cast<int64_t>(buffer.size());
    std::uniform_int_distribution<int64_t> at(0, n + 20);
    // The ends may lie past the buffer or be swapped; the window calls get them ordered, and the
    // library call gets them as drawn.
    int64_t a = at(rng), b = at(rng);
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
        a = 0;
        b = n - 1;
    }
    // 0 appears twice, so half the draws use no filter.
    const double filters[] = {0, 5, 2, 0};
    const double filter = filters[std::uniform_int_distribution<int>(0, 3)(rng)];
    const bool sof = std::uniform_int_distribution<int>(0, 1)(rng);
    SCOPED_TRACE(testing::Message() << "range " << a << ".." << b << " of " << n << (full ? " full" : " low")
                                    << " rate " << rate << " filter " << filter << " sof " << sof);
    const auto lit = usbliteral::window(buffer, std::min(a, b), std::max(a, b), dp, dm, full, rate, filter, sof,
                                        timeText);
    const WindowOut fast = decodeWindow(buffer, full, rate, filter, sof, std::min(a, b), std::max(a, b), dp, dm);
    EXPECT_EQ(fast.text, lit.file);
    EXPECT_EQ(fast.progress, lit.progress);

    const int32_t eps[] = {999, 1, 0};
    const int32_t addrs[] = {999, 5, 0};
    const LibraryCall call{.endpointFilter = eps[std::uniform_int_distribution<int>(0, 2)(rng)],
                           .addressFilter = addrs[std::uniform_int_distribution<int>(0, 2)(rng)],
                           .outSize = std::uniform_int_distribution<int32_t>(0, 300)(rng),
                           .start = static_cast<int32_t>(a),
                           .end = static_cast<int32_t>(b),
                           .dp = dp,
                           .dm = dm,
                           .fullSpeed = full,
                           .rateCode = rateCodeOf(rate),
                           .showSof = sof};
    const auto litLib = literalLibrary(buffer, call);
    const LibraryOut lib = decodeLibrary(buffer, call);
    EXPECT_EQ(lib.text, litLib.file);
    EXPECT_EQ(lib.records, litLib.records);
    EXPECT_EQ(lib.returned, litLib.returned);
}

TEST(UsbDecode, FastMatchesLiteralOnRandomRuns)
{
    std::mt19937 rng(14);
    for (int round = 0; round < 60; ++round) {
        // Odd rounds are full speed and the rates cycle through five values; with periods 2 and 5,
        // every ten rounds cover each speed at each rate.
        const bool full = round % 2;
        const double rates[] = {24e6, 16e6, 12e6, 8e6, 3e6};
        const double rate = rates[round % 5];
        const int dp = round % 8, dm = (round * 3 + 1) % 8; // sometimes the same line
        const auto buffer = randomRuns(rng, 3000 + static_cast<size_t>(round) * 97, dp, dm);
        compareWithLiteral(buffer, rng, full, rate, dp, dm);
    }
}

TEST(UsbDecode, FastMatchesLiteralOnJitteryTraffic)
{
    std::mt19937 rng(1410);
    for (int round = 0; round < 8; ++round) {
        const bool full = round % 2 == 0;
        // Four rounds at 24 MHz, then 16 MHz for full speed and 6 MHz for low speed.
        const double rate = round < 4 ? 24e6 : full ? 16e6 : 6e6;
        const auto buffer = jitteryTraffic(rng, full ? Speed::Full : Speed::Low, rate);
        compareWithLiteral(buffer, rng, full, rate, 0, 1);
    }
}

TEST(UsbDecode, ProgressPositionsOverALongIdleBuffer)
{
    // 3 MiB + 10 samples of a single value with no edges; progress is reported every 1048576
    // (2^20) samples from 0, giving four positions.
    std::vector<uint8_t> idle(3 * 1048576 + 10, 1);
    const WindowOut out = decodeWindow(idle, true, 24e6, 0, true, 0, -1);
    EXPECT_EQ(out.progress, (std::vector<int64_t>{0, 1048576, 2097152, 3145728}));
    EXPECT_EQ(out.text, "");
}

} // namespace

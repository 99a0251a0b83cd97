#pragma once
// The low- and full-speed USB decoder, one core for the logic analyzer's USB
// window and the library's exported decoder. The two differ only in the
// points of UsbPolicy and in their writers; the core finds the packets,
// samples and de-stuffs their bits, keeps the setup-stage state and hands
// each packet to the writer, which filters and formats it.
#include "decodecore/core.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quelb::decode {

struct UsbPolicy {
    bool roundPositions;  // positions read at the nearest sample (halves to even); else truncated
    bool boundInclusive;  // bit sampling runs while t <= E - 1; else while t < E
    bool preferSe0;       // full speed: a y of SE0 is taken over a J or K at x
    bool syncCheck;       // a wrong SYNC field writes "No sync Found"
    // Low speed at a fixed step of S from the packet's start, each bit read
    // S/2 after its step, never resynchronised at a transition.
    bool fixedLowSpeedStep;
    // After an end of packet at step t the next search starts at
    // t + resumeBits x S + resumeSamples (rounded).
    double resumeBits;
    double resumeSamples;
};
constexpr UsbPolicy kUsbWindowPolicy{true, true, true, true, false, 2.7, 1};
constexpr UsbPolicy kUsbLibraryPolicy{false, false, false, false, false, 2.7, 1};
// The mixed-signal program's low-speed-only window.
constexpr UsbPolicy kUsbLowSpeedWindowPolicy{true, true, true, false, true, 2.6, 0};

struct UsbSettings {
    uint8_t dPlusMask = 1;
    uint8_t dMinusMask = 2;
    bool fullSpeed = true;
    double samplesPerSecond = 24000000;
    int64_t start = 0; // the first packet search starts here
    int64_t end = 0;   // E
};

enum class UsbPacket : uint8_t { Out, In, Sof, Setup, Data0, Data1, Ack, Nak, Stall, Invalid };

// The eight bytes of a setup data stage (values may exceed 255 where a byte
// holds SE0 or SE1 entries).
struct UsbSetup {
    std::array<int, 8> bytes{};
    int bRequest() const { return bytes[1]; }
    int wValue() const { return bytes[2] + 256 * bytes[3]; }
    int wIndex() const { return bytes[4] + 256 * bytes[5]; }
    int wLength() const { return bytes[6] + 256 * bytes[7]; }
    int descriptorType() const { return bytes[3]; }
};

// One per output. Tokens come for every SETUP, OUT and IN, so a writer keeps
// its own last token address and endpoint for its filter.
class UsbWriter {
public:
    virtual ~UsbWriter() = default;
    virtual void reset() = 0;
    virtual void noSync() = 0;
    // SETUP, OUT or IN at packet start `sample`.
    virtual void token(UsbPacket kind, int64_t sample, int address, int endpoint) = 0;
    virtual void sof(int64_t sample, int frame) = 0;
    virtual void setupRequest(const UsbSetup &setup) = 0;
    virtual void data(UsbPacket kind, int64_t sample, std::span<const int> bytes) = 0;
    virtual void handshake(UsbPacket kind) = 0;
    virtual void invalid() = 0;
};

// Decodes until the range ends (or a yield point says stop). Progress
// positions and yields go to `callbacks` (the library passes none).
DecodeResult decodeUsb(const SampleSpan &samples, const UsbSettings &settings, const UsbPolicy &policy,
                       const DecodeCallbacks &callbacks, UsbWriter &writer);

// The window's text ("temp.fil"). `sofTicked` is read at every SOF packet;
// `callbacks.timeText` gives the time texts.
class UsbWindowWriter final : public UsbWriter {
public:
    UsbWindowWriter(TextSink &out, double addressFilter, const bool &sofTicked, const DecodeCallbacks &callbacks)
        : out_(out), filter_(addressFilter), sofTicked_(sofTicked), callbacks_(callbacks)
    {
    }
    void reset() override;
    void noSync() override;
    void token(UsbPacket kind, int64_t sample, int address, int endpoint) override;
    void sof(int64_t sample, int frame) override;
    void setupRequest(const UsbSetup &setup) override;
    void data(UsbPacket kind, int64_t sample, std::span<const int> bytes) override;
    void handshake(UsbPacket kind) override;
    void invalid() override;

private:
    bool passes(double value) const { return filter_ == 0 || filter_ == value; }
    bool lastPasses() const { return filter_ == 0 || (haveLast_ && filter_ == lastAddress_); }
    // Begins an event's text: the blank line end and the time field.
    void startLine(int64_t sample);

    TextSink &out_;
    double filter_;
    const bool &sofTicked_;
    const DecodeCallbacks &callbacks_;
    bool haveLast_ = false;
    int lastAddress_ = 0;
    std::string line_; // the text of one event, reused
};

// The mixed-signal program's low-speed window's text ("temp.fil"): one line
// per packet, no time stamps, no address filter, every SOF.
class UsbLowSpeedWindowWriter final : public UsbWriter {
public:
    explicit UsbLowSpeedWindowWriter(TextSink &out) : out_(out) {}
    // Its policy never calls these: low speed has no reset detection, and
    // this window no SYNC check.
    void reset() override {}
    void noSync() override {}
    void token(UsbPacket kind, int64_t sample, int address, int endpoint) override;
    void sof(int64_t sample, int frame) override;
    void setupRequest(const UsbSetup &setup) override;
    void data(UsbPacket kind, int64_t sample, std::span<const int> bytes) override;
    void handshake(UsbPacket kind) override;
    void invalid() override;

private:
    TextSink &out_;
};

// The library's "usb.txt" text and its packet records: per DATA packet that
// passes the filters, a 32-bit little-endian millisecond stamp and the data
// bytes, each byte written only while fewer than `outSize` are.
class UsbLibraryWriter final : public UsbWriter {
public:
    UsbLibraryWriter(TextSink &out, int endpointFilter, int addressFilter, bool showSof, std::span<uint8_t> records,
                     double samplesPerSecond)
        : out_(out), endpointFilter_(endpointFilter), addressFilter_(addressFilter), showSof_(showSof),
          records_(records), samplesPerSecond_(samplesPerSecond)
    {
    }
    // "Showing all address" or "Showing only device address %d" with its line end.
    void header();
    void reset() override;
    void noSync() override {}
    void token(UsbPacket kind, int64_t sample, int address, int endpoint) override;
    void sof(int64_t sample, int frame) override;
    void setupRequest(const UsbSetup &setup) override;
    void data(UsbPacket kind, int64_t sample, std::span<const int> bytes) override;
    void handshake(UsbPacket kind) override;
    void invalid() override;
    size_t recordBytes() const { return written_; }

private:
    bool passes(int endpoint, int address) const
    {
        return (endpointFilter_ == 999 || endpointFilter_ == endpoint) &&
               (addressFilter_ == 999 || addressFilter_ == address);
    }
    bool lastPasses() const { return passes(lastEndpoint_, lastAddress_); }
    void record(uint8_t byte);
    uint32_t milliseconds(int64_t sample) const;

    TextSink &out_;
    int endpointFilter_, addressFilter_;
    bool showSof_;
    std::span<uint8_t> records_;
    double samplesPerSecond_;
    size_t written_ = 0;
    int lastEndpoint_ = 999, lastAddress_ = 999;
    std::string line_; // the text of one event, reused
};

// The demo-mode "temp.fil" of the USB window.
std::string usbDemoText();

// The request text of a setup data stage; empty for a bRequest without a
// name. The window writes its numbers as number items (" 5 "), the library
// as bare digits.
std::string usbRequestText(const UsbSetup &setup, bool numberItems);

} // namespace quelb::decode

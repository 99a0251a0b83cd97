#pragma once
// USB low- and full-speed traffic on a D+ / D- pair, in continuous time:
// SYNC, PID with its check bits, tokens with CRC5, data with CRC16,
// handshakes, NRZI with bit stuffing, EOP, bus reset and the low-speed
// keep-alive, with faults on request. The same waveform feeds a simulated
// pod's inputs (as edge sources) and test buffers (sampled directly).
#include "podsim/capture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace podsim::usb {

enum class Speed : uint8_t { Low, Full };

// Line state of the pair: bit 0 D+, bit 1 D-.
enum LineState : uint8_t { SE0 = 0, DPlusHigh = 1, DMinusHigh = 2, SE1 = 3 };

// PIDs (the four PID bits; the check bits are added on the wire).
namespace pid {
constexpr uint8_t Out = 0x1, In = 0x9, Sof = 0x5, Setup = 0xD;
constexpr uint8_t Data0 = 0x3, Data1 = 0xB, Ack = 0x2, Nak = 0xA, Stall = 0xE;
constexpr uint8_t Ping = 0x4, Pre = 0xC; // outside what a full- or low-speed decoder lists
} // namespace pid

// CRC5 of a token's 11 bits (address in bits 0-6, endpoint in 7-10), and
// CRC16 of a data payload, both as sent (least significant bit first).
uint8_t crc5(uint16_t bits11);
uint16_t crc16(std::span<const uint8_t> bytes);

struct Segment {
    double start; // seconds
    uint8_t state;
};

class Traffic {
public:
    // `bitRateError`: relative error of the sender's bit rate (0.01 = 1 % slow bits).
    explicit Traffic(Speed speed, double bitRateError = 0);

    double bitSeconds() const { return bit_; }
    double now() const { return now_; }
    Speed speed() const { return speed_; }

    Traffic &idle(double seconds);
    Traffic &idleUntil(double seconds);
    Traffic &token(uint8_t pid, int address, int endpoint);
    Traffic &sof(int frame);
    Traffic &data(uint8_t pid, std::span<const uint8_t> bytes);
    Traffic &data(uint8_t pid, std::initializer_list<uint8_t> bytes);
    Traffic &handshake(uint8_t pid);
    // A packet of raw bits after SYNC (PID bits included, least significant
    // first), stuffed or sent as they stand, then EOP.
    Traffic &rawPacket(const std::vector<uint8_t> &bits, bool stuff);
    // SE0 for `seconds`, then idle.
    Traffic &reset(double seconds);
    // Low-speed keep-alive: an EOP alone.
    Traffic &keepAlive();
    // Line 0 (D+) or 1 (D-) inverted for `seconds`, here.
    Traffic &glitch(int line, double seconds);
    // The next packet's SYNC field goes out wrong (its fourth bit a 1).
    Traffic &badSyncNext();
    // Idle bit times added after every packet's EOP (default 4).
    Traffic &gapBits(int bits);

    const std::vector<Segment> &segments() const { return segments_; }

    // Samples the traffic into `out` (bit `dpLine` D+, bit `dmLine` D-; other
    // bits are kept): sample i is the state at firstSeconds + i / rate. Past
    // the end the pair stays idle.
    void sampleInto(std::span<uint8_t> out, double samplesPerSecond, int dpLine, int dmLine,
                    double firstSeconds = 0) const;
    // Edge sources of D+ and D-; with `repeat` the traffic repeats with the
    // period now(), else the pair stays idle after it.
    std::pair<std::shared_ptr<EdgeSource>, std::shared_ptr<EdgeSource>> lines(bool repeat) const;

private:
    void set(uint8_t state);
    void hold(double seconds);
    void sendPacket(std::vector<uint8_t> bits, bool stuff);
    uint8_t idleState() const;

    Speed speed_;
    double bit_;
    double now_ = 0;
    int gapBits_ = 4;
    bool badSync_ = false;
    std::vector<Segment> segments_;
};

// What a scene's `usb` statement asks for besides the lines and the speed.
struct SceneTraffic {
    Speed speed = Speed::Full;
    double bitRateError = 0; // relative
    bool glitch = false, badSync = false, badPid = false;
};

// An enumeration's control transfers (reset, device descriptor, address 5,
// configuration and string descriptors, configuration 1) then interrupt and,
// at full speed, bulk traffic; SOF (full speed) or keep-alive (low speed)
// every millisecond; ten milliseconds, meant to repeat.
Traffic enumerationTraffic(const SceneTraffic &options);

} // namespace podsim::usb

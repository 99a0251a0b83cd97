// USB traffic on a D+ / D- pair: the encoder (NRZI, bit stuffing, CRCs),
// its sampling, its edge sources and the scenes' canned enumeration.
#include "podsim/usb_traffic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace podsim::usb {
namespace {

// Returned by nextEdge when a line has no further edge.
constexpr double kNever = std::numeric_limits<double>::infinity();

// Appends the low bit first, which is the order in which USB sends fields.
void appendBits(std::vector<uint8_t> &bits, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bits.push_back(static_cast<uint8_t>(value >> i & 1));
}

std::vector<uint8_t> pidBits(uint8_t pid)
{
    std::vector<uint8_t> bits;
    // The PID's low nibble is followed by its complement; for example, pid 0x3 gives 1,1,0,0 and
    // then 0,0,1,1.
    appendBits(bits, pid & 0xFu, 4);
    appendBits(bits, ~pid & 0xFu, 4);
    return bits;
}

// Edges of one line of a waveform, repeating with `period` (0: not repeating).
class LineEdges final : public EdgeSource {
public:
    LineEdges(bool initial, std::vector<double> edges, double period)
        : initial_(initial), edges_(std::move(edges)), period_(period)
    {
    }
    bool level(double t) const override
    {
        // For a repeating line, time is folded into [0, period); floor also keeps negative t in
        // range.
        const double local = period_ > 0 ? t - std::floor(t / period_) * period_ : t;
        const auto passed = std::upper_bound(edges_.begin(), edges_.end(), local) - edges_.begin();
        // upper_bound counts edges at or before local, so an edge at exactly t has already taken
        // effect. With edges {1, 2} and initial true, t=1.5 gives false and t=2 gives true.
        return initial_ != (passed % 2 == 1);
    }
    double nextEdge(double t) const override
    {
        if (edges_.empty())
            return kNever;
        if (period_ <= 0) {
            const auto next = std::upper_bound(edges_.begin(), edges_.end(), t);
            return next == edges_.end() ? kNever : *next;
        }
        const double base = std::floor(t / period_) * period_;
        const auto next = std::upper_bound(edges_.begin(), edges_.end(), t - base);
        // When no edge remains in this period, the answer wraps to the first edge of the next one.
        // With period 10, edges {2, 7} and t=18: base is 10, local 8 finds no edge, so the result
        // is 22.
        return next == edges_.end() ? base + period_ + edges_.front() : base + *next;
    }

private:
    bool initial_;
    std::vector<double> edges_;
    double period_;
};

} // namespace

// This is the USB token CRC-5: the reflected polynomial x^5+x^2+1 (0x14), taken bit by bit with
// the low bit first, starting from all ones, and inverted at the end.
uint8_t crc5(uint16_t bits11)
{
    uint32_t crc = 0x1F;
    for (int i = 0; i < 11; ++i) {
        const uint32_t bit = bits11 >> i & 1u;
        crc = ((crc ^ bit) & 1u) ? (crc >> 1) ^ 0x14u : crc >> 1;
    }
    return static_cast<uint8_t>(~crc & 0x1Fu);
}

// This is the USB data CRC-16 with reflected polynomial 0x8005 (0xA001). An empty span leaves crc
// at 0xFFFF, so the result is 0.
uint16_t crc16(std::span<const uint8_t> bytes)
{
    uint32_t crc = 0xFFFF;
    for (uint8_t byte : bytes)
        for (int i = 0; i < 8; ++i) {
            const uint32_t bit = byte >> i & 1u;
            crc = ((crc ^ bit) & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        }
    return static_cast<uint16_t>(~crc & 0xFFFFu);
}

Traffic::Traffic(Speed speed, double bitRateError)
    : speed_(speed), bit_((speed == Speed::Full ? 1.0 / 12e6 : 1.0 / 1.5e6) * (1 + bitRateError))
{
    // The timeline starts idle at time 0.
    segments_.push_back({0, idleState()});
}

// Full speed idles with D+ high and low speed with D- high. In a state, bit 0 is D+ and bit 1 is
// D- (see sampleInto).
uint8_t Traffic::idleState() const { return speed_ == Speed::Full ? DPlusHigh : DMinusHigh; }

// A change at the same instant as the last segment's start replaces that segment's state, and
// merges with the segment before if they now match. This keeps segment starts strictly increasing
// and neighbouring states different, which sampleInto and lines rely on.
void Traffic::set(uint8_t state)
{
    if (segments_.back().state == state)
        return;
    if (segments_.back().start == now_)
        segments_.back().state = state;
    else
        segments_.push_back({now_, state});
    if (segments_.size() >= 2 && segments_[segments_.size() - 2].state == segments_.back().state)
        segments_.pop_back();
}

// Negative durations count as zero, so now_ never goes back; idleUntil with a past time just
// switches to idle.
void Traffic::hold(double seconds) { now_ += std::max(0.0, seconds); }

Traffic &Traffic::idle(double seconds)
{
    set(idleState());
    hold(seconds);
    return *this;
}

Traffic &Traffic::idleUntil(double seconds) { return idle(seconds - now_); }

Traffic &Traffic::gapBits(int bits)
{
    // This is the extra idle bit times after each packet's end and after a keep-alive; negative
    // values count as zero.
    gapBits_ = std::max(0, bits);
    return *this;
}

Traffic &Traffic::badSyncNext()
{
    // Affects only the next packet sent; sendPacket clears it.
    badSync_ = true;
    return *this;
}

void Traffic::sendPacket(std::vector<uint8_t> bits, bool stuff)
{
    // K is J with both line bits flipped (j ^ 3).
    const uint8_t j = idleState(), k = static_cast<uint8_t>(j ^ 3);
    std::vector<uint8_t> wire{0, 0, 0, 0, 0, 0, 0, 1};
    // Sync is 00000001 under NRZI; a bad sync turns its fourth bit into 1.
    if (badSync_)
        wire[3] = 1;
    badSync_ = false;
    wire.insert(wire.end(), bits.begin(), bits.end());
    uint8_t level = j;
    int ones = 0;
    auto sendBit = [&](uint8_t bit) {
        // NRZI: a 0 toggles between J and K, and a 1 keeps the level.
        if (bit == 0)
            level = level == j ? k : j;
        set(level);
        hold(bit_);
    };
    for (uint8_t bit : wire) {
        sendBit(bit);
        // The count starts in the sync, whose last bit is 1, so a packet that begins with five 1
        // bits gets its stuffed 0 right after the fifth.
        ones = bit ? ones + 1 : 0;
        if (stuff && ones == 6) {
            sendBit(0);
            ones = 0;
        }
    }
    set(SE0);
    // End of packet: two bit times of SE0, then J for one bit time plus the gap.
    hold(2 * bit_);
    set(j);
    hold(bit_ * (1 + gapBits_));
}

Traffic &Traffic::token(uint8_t pid, int address, int endpoint)
{
    // 7 address bits and 4 endpoint bits form the 11-bit field; address 5 with endpoint 1 gives
    // 0x85.
    const uint16_t fields = static_cast<uint16_t>((address & 0x7F) | (endpoint & 0xF) << 7);
    std::vector<uint8_t> bits = pidBits(pid);
    appendBits(bits, fields, 11);
    appendBits(bits, crc5(fields), 5);
    sendPacket(std::move(bits), true);
    return *this;
}

Traffic &Traffic::sof(int frame)
{
    // The frame number keeps only its low 11 bits.
    const uint16_t fields = static_cast<uint16_t>(frame & 0x7FF);
    std::vector<uint8_t> bits = pidBits(pid::Sof);
    appendBits(bits, fields, 11);
    appendBits(bits, crc5(fields), 5);
    sendPacket(std::move(bits), true);
    return *this;
}

Traffic &Traffic::data(uint8_t pid, std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> bits = pidBits(pid);
    for (uint8_t byte : bytes)
        appendBits(bits, byte, 8);
    // The CRC covers the data bytes only, not the PID.
    appendBits(bits, crc16(bytes), 16);
    sendPacket(std::move(bits), true);
    return *this;
}

Traffic &Traffic::data(uint8_t pid, std::initializer_list<uint8_t> bytes)
{
    return data(pid, std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

Traffic &Traffic::handshake(uint8_t pid)
{
    // A handshake is the PID alone.
    sendPacket(pidBits(pid), true);
    return *this;
}

Traffic &Traffic::rawPacket(const std::vector<uint8_t> &bits, bool stuff)
{
    sendPacket(bits, stuff);
    return *this;
}

Traffic &Traffic::reset(double seconds)
{
    set(SE0);
    hold(seconds);
    // After the SE0 the bus returns to idle without holding it.
    return idle(0);
}

Traffic &Traffic::keepAlive()
{
    set(SE0);
    hold(2 * bit_);
    return idle(bit_ * (1 + gapBits_));
}

Traffic &Traffic::glitch(int line, double seconds)
{
    // Inverts bit 0 (D+) or bit 1 (D-) of the current state for the given time, then restores the
    // state.
    const uint8_t state = segments_.back().state;
    set(static_cast<uint8_t>(state ^ (1u << (line & 1))));
    hold(seconds);
    set(state);
    return *this;
}

// Only the D+ and D- bits of each sample are written; all other bits keep their values.
void Traffic::sampleInto(std::span<uint8_t> out, double samplesPerSecond, int dpLine, int dmLine,
                         double firstSeconds) const
{
    // The line numbers must be 0 to 7 to fit the 8-bit sample.
    const uint8_t dp = static_cast<uint8_t>(1u << dpLine), dm = static_cast<uint8_t>(1u << dmLine);
    size_t seg = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = firstSeconds + static_cast<double>(i) / samplesPerSecond;
        // seg only moves forward, which relies on the sample times rising; times at or past now_
        // read as idle.
        while (seg + 1 < segments_.size() && segments_[seg + 1].start <= t)
            ++seg;
        const uint8_t state = t >= now_ ? idleState() : segments_[seg].state;
        out[i] = static_cast<uint8_t>((out[i] & ~(dp | dm)) | (state & 1 ? dp : 0) | (state & 2 ? dm : 0));
    }
}

std::pair<std::shared_ptr<EdgeSource>, std::shared_ptr<EdgeSource>> Traffic::lines(bool repeat) const
{
    std::vector<Segment> all = segments_;
    // A closing idle segment is added when the traffic ends off idle, so each line returns to idle
    // before a repeat wraps around.
    if (segments_.back().state != idleState())
        all.push_back({now_, idleState()});
    auto line = [&](int bit) -> std::shared_ptr<EdgeSource> {
        std::vector<double> edges;
        // Edges are the segment starts where this line's bit changes, counted from the first
        // segment's level.
        bool level = all.front().state >> bit & 1;
        for (const Segment &s : all)
            if ((s.state >> bit & 1) != level) {
                level = !level;
                edges.push_back(s.start);
            }
        // When repeating, the period is the total length now_; 0 means no repeat.
        return std::make_shared<LineEdges>(all.front().state >> bit & 1, std::move(edges), repeat ? now_ : 0);
    };
    return {line(0), line(1)};
}

Traffic enumerationTraffic(const SceneTraffic &o)
{
    const bool full = o.speed == Speed::Full;
    // Byte 7 of the device descriptor carries this packet size.
    const uint8_t maxPacket = full ? 64 : 8;
    Traffic bus(o.speed, o.bitRateError);
    const std::vector<uint8_t> device{0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, maxPacket, 0x34,
                                      0x12, 0x78, 0x56, 0x00, 0x01, 0x01, 0x02, 0x00, 0x01};
    const std::vector<uint8_t> config{0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32};
    const std::vector<uint8_t> product{0x0C, 0x03, 'Q', 0, 'u', 0, 'e', 0, 'l', 0, 'b', 0};
    // Control transfer: SETUP stage, IN data stage in max-packet pieces, OUT status.
    auto controlIn = [&](int address, std::initializer_list<uint8_t> setup, const std::vector<uint8_t> &reply,
                         bool nakFirst) {
        bus.token(pid::Setup, address, 0).data(pid::Data0, setup).handshake(pid::Ack);
        if (nakFirst)
            bus.token(pid::In, address, 0).handshake(pid::Nak);
        uint8_t toggle = pid::Data1;
        // For example, the 18-byte device descriptor at low speed goes out as 8, 8 and 2 bytes in
        // DATA1, DATA0 and DATA1.
        for (size_t at = 0; at < reply.size(); at += maxPacket) {
            const size_t n = std::min<size_t>(maxPacket, reply.size() - at);
            bus.token(pid::In, address, 0).data(toggle, {reply.data() + at, n}).handshake(pid::Ack);
            toggle = toggle == pid::Data1 ? pid::Data0 : pid::Data1;
        }
        // The status stage is a zero-length DATA1 OUT.
        bus.token(pid::Out, address, 0).data(pid::Data1, {}).handshake(pid::Ack);
    };
    auto controlNoData = [&](int address, std::initializer_list<uint8_t> setup) {
        bus.token(pid::Setup, address, 0).data(pid::Data0, setup).handshake(pid::Ack);
        // With no data stage, the status stage is a zero-length DATA1 IN.
        bus.token(pid::In, address, 0).data(pid::Data1, {}).handshake(pid::Ack);
    };
    constexpr double ms = 1e-3, start = 100e-6;
    // 10 us of idle and a 50 us reset come before frame 0, which starts at 100 us; each later
    // frame starts 1 ms after the one before.
    bus.idle(10e-6).reset(50e-6);
    for (int frame = 0; frame < 10; ++frame) {
        bus.idleUntil(start + frame * ms);
        if (full)
            bus.sof(0x7F0 + frame);
        else
            bus.keepAlive();
        // Frames 0 to 5 are standard requests: the first 8 bytes of the device descriptor at
        // address 0, set address 5, the full device descriptor, the configuration descriptor,
        // string 2 (NAKed once first) and set configuration 1.
        switch (frame) {
        case 0:
            controlIn(0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00}, {device.begin(), device.begin() + 8},
                      false);
            break;
        case 1:
            controlNoData(0, {0x00, 0x05, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00});
            break;
        case 2:
            controlIn(5, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, device, false);
            break;
        case 3:
            controlIn(5, {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0x09, 0x00}, config, false);
            break;
        case 4:
            controlIn(5, {0x80, 0x06, 0x02, 0x03, 0x09, 0x04, 0xFF, 0x00}, product, true);
            break;
        case 5:
            controlNoData(5, {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
            break;
        default: {
            // Interrupt IN on endpoint 1 (NAK every other frame), and at full
            // speed a bulk OUT on endpoint 2 and a bulk IN on endpoint 3.
            // A glitch: one bit time of SE0 (the idle-high line pulled low).
            if (o.glitch && frame == 6)
                bus.glitch(full ? 0 : 1, bus.bitSeconds()).idle(bus.bitSeconds() * 8);
            if (o.badSync && frame == 7)
                bus.badSyncNext();
            bus.token(pid::In, 5, 1);
            // Odd frames are NAKed. Even frames send data, with frame 6 in DATA1 and frame 8 in
            // DATA0.
            if (frame % 2)
                bus.handshake(pid::Nak);
            else
                bus.data(frame % 4 ? pid::Data1 : pid::Data0, {0x89, 0x00, static_cast<uint8_t>(frame)})
                    .handshake(pid::Ack);
            if (o.badPid && frame == 8)
                bus.token(pid::Ping, 5, 2).handshake(pid::Ack);
            if (full) {
                std::vector<uint8_t> block(64);
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<uint8_t>(frame * 16 + i);
                bus.token(pid::Out, 5, 2).data(pid::Data0, block).handshake(pid::Ack);
                bus.token(pid::In, 5, 3).data(pid::Data1, block).handshake(pid::Ack);
            }
        }
        }
    }
    // The traffic is padded to 10.1 ms, which becomes the period when the lines repeat.
    bus.idleUntil(start + 10 * ms);
    return bus;
}

} // namespace podsim::usb

// The simulated pod's USB traffic: check values of its CRCs, its scene
// statement, and its lines in a capture.
#include "podsim/sim.h"
#include "podsim/usb_traffic.h"

#include <gtest/gtest.h>

namespace {

using namespace podsim::usb;

TEST(UsbTraffic, CrcCheckValues)
{
    // Tokens: (address, endpoint) -> CRC5 in the order sent (USB's own
    // examples write these bit-reversed: 17, 1C, 0E).
    struct Token {
        int address, endpoint;
        uint8_t crc;
    };
    for (const Token t : {Token{0x15, 0xE, 0x1D}, Token{0x3A, 0xA, 0x07}, Token{0x70, 0x4, 0x0E}, Token{0, 0, 0x02}})
        EXPECT_EQ(crc5(static_cast<uint16_t>(t.address | t.endpoint << 7)), t.crc) << t.address;
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc16(check), 0xB4C8);
    EXPECT_EQ(crc16({}), 0x0000);
}

TEST(UsbTraffic, NrziWithStuffingOnTheWire)
{
    // A full-speed ACK at 12 Msps, one sample per bit: SYNC KJKJKJKK, then the
    // the ACK's PID bits 0100 and check bits 1011 as sent, then EOP.
    Traffic bus(Speed::Full);
    bus.handshake(pid::Ack);
    std::vector<uint8_t> samples(22);
    bus.sampleInto(samples, 12e6, 0, 1, 0.5 / 12e6);
    const std::string expected = "KJKJKJKKJJKJJKKK00J";
    std::string got;
    for (size_t i = 0; i < expected.size(); ++i)
        got += samples[i] == 1 ? 'J' : samples[i] == 2 ? 'K' : samples[i] == 0 ? '0' : '1';
    EXPECT_EQ(got, expected);
    // Six ones in a row (SYNC's last bit counts) are followed by a stuffed 0.
    Traffic plain(Speed::Full), stuffed(Speed::Full);
    plain.rawPacket({1, 1, 1, 1, 1, 1}, false);
    stuffed.rawPacket({1, 1, 1, 1, 1, 1}, true);
    EXPECT_NEAR(stuffed.now() - plain.now(), plain.bitSeconds(), 1e-12);
}

TEST(UsbTraffic, SceneStatement)
{
    EXPECT_NE(podsim::parseScene("pod 1\nusb 0 1 full error=1.5 glitch badsync badpid\nusb 2 3 low\n"), nullptr);
    for (const char *bad : {"pod 1\nusb 0 0 full\n", "pod 1\nusb 0 1 medium\n", "pod 1\nusb 0 1 full error=x\n",
                            "pod 1\nusb 0 8 low\n", "pod 1\nusb 0 1\n", "pod 1\nusb 0 1 low error=50\n",
                            "pod 1\nusb 0 1 low noise\n"})
        EXPECT_EQ(podsim::parseScene(bad), nullptr) << bad;
    auto sim = podsim::loadScene("usb");
    ASSERT_NE(sim, nullptr);
    const auto &in = sim->pods().front()->inputs();
    // Idle: J on both pairs (full speed D+ high, low speed D- high) at the start.
    EXPECT_EQ(in.logicByte(1e-6) & 0x0F, 0x1 | 0x8);
    // During the reset both pairs read SE0.
    EXPECT_EQ(in.logicByte(30e-6) & 0x0F, 0);
    // It repeats every 10 ms.
    for (double t : {0.5e-3, 1.2345e-3, 7.7e-3})
        EXPECT_EQ(in.logicByte(t), in.logicByte(t + 10e-3)) << t;
}

} // namespace

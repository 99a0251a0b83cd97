// Protocol traffic on the simulated pod's inputs: the scene statements drive
// what the encoders lay out, built-in scenes load, bad statements are refused.
#include "podsim/protocols.h"
#include "podsim/sim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Line bytes of a scene's first pod, sampled as a capture would.
std::vector<uint8_t> sampleScene(const std::string &scene, double rate, size_t count)
{
    std::string error;
    const auto sim = podsim::parseScene(scene, &error);
    EXPECT_TRUE(sim) << error;
    // On a failed parse the zero-filled buffer is returned, so the caller's comparison fails after
    // the parse error is already reported.
    std::vector<uint8_t> out(count);
    if (!sim)
        return out;
    const podsim::Inputs &in = sim->pods().front()->inputs();
    for (size_t i = 0; i < count; ++i)
        out[i] = in.logicByte(static_cast<double>(i) / rate);
    return out;
}

// Each statement must lay out exactly what the encoder produces from the matching format and
// items, sampled at 4 MHz for 40000 samples (10 ms).
TEST(SimProtocols, StatementsDriveWhatTheEncodersLayOut)
{
    const double rate = 4e6;
    const size_t n = 40000;
    podsim::SerialFormat serial{9600, 7, podsim::Parity::Odd, true, 20e-6};
    podsim::I2cFormat i2c{3, 4, 400000, 10e-6};
    podsim::SpiFormat spi;
    // -1 corresponds to the statement's ss=none.
    spi.ss = -1;
    spi.sck = 5;
    spi.mosi = 6;
    spi.miso = 7;
    spi.mode = 3;
    spi.msbFirst = false;
    spi.clockHertz = 250000;
    podsim::Ps2Format ps2{6, 7, 15000, false, 0};
    using I = podsim::I2cItem;
    // The serial text H\si yields 'H', ' ', 'i', so \s stands for a space; an SPI frame with no
    // ":" MISO byte, such as 0x56, is given 0xFF.
    const struct {
        const char *statement;
        podsim::Traffic traffic;
    } cases[] = {
        {"serial 2 baud=9600 bits=7 parity=odd order=msb gap=20us start=0 once text=H\\si 0x41:badstop",
         podsim::serialTraffic(2, serial, {{'H'}, {' '}, {'i'}, {0x41, true}})},
        {"i2c scl=3 sda=4 rate=400000 gap=10us start=0 once start 0xA0 0x10:nack stop 0x20",
         podsim::i2cTraffic(i2c, {{I::Start}, {I::Byte, 0xA0}, {I::Byte, 0x10, false}, {I::Stop}, {I::Byte, 0x20}})},
        {"spi ss=none sck=5 mosi=6 miso=7 rate=250000 mode=3 order=lsb start=0 once 0x12:0x34 / 0x56",
         podsim::spiTraffic(spi, {{{0x12}, {0x34}}, {{0x56}, {0xFF}}})},
        {"ps2 clock=6 data=7 rate=15000 start=0 once 0x1C:parity host:0xED:noack:start",
         podsim::ps2Traffic(ps2, {{false, 0x1C, true}, {true, 0xED, false, false, true, true}})},
    };
    for (const auto &c : cases) {
        const auto fromScene = sampleScene(std::string("pod 1\n") + c.statement + "\n", rate, n);
        const auto fromEncoder = podsim::sampleTraffic(c.traffic, rate, n, 0);
        EXPECT_EQ(fromScene, fromEncoder) << c.statement;
        // The samples must not all be 0xFF, so the comparison is not between two idle captures.
        EXPECT_NE(std::count(fromScene.begin(), fromScene.end(), 0xFF), static_cast<long>(n)) << c.statement;
    }
}

TEST(SimProtocols, TrafficRepeatsAndSamplesByRuns)
{
    // The fields follow the statement options: 100000 baud, 8 bits, no parity, lsb first, no gap.
    const podsim::Traffic t = podsim::serialTraffic(0, {100000, 8, podsim::Parity::None, false, 0}, {{0x55}, {0x0F}});
    const double rate = 1e6, period = 500e-6;
    // Starting 50.3 µs in and repeating every 500 µs, so at 1 MHz one period is 500 samples.
    const auto samples = podsim::sampleTraffic(t, rate, 2000, 50.3e-6, period);
    for (size_t i = 0; i + 500 < samples.size(); ++i)
        ASSERT_EQ(samples[i + 500] & 1, i <= 50 ? 1 : samples[i] & 1) << i;
    // The same samples one by one from the line source.
    const auto line = podsim::trafficLine(t.lines.front(), 50.3e-6, period);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i] & 1, line->level(static_cast<double>(i) / rate) ? 1 : 0) << i;
}

TEST(SimProtocols, BuiltInScenesLoad)
{
    for (const char *name : {"serial", "i2c", "spi", "ps2"}) {
        std::string error;
        const auto sim = podsim::loadScene(name, &error);
        ASSERT_TRUE(sim) << name << ": " << error;
        ASSERT_EQ(sim->pods().size(), 1u) << name;
        const podsim::Inputs &in = sim->pods().front()->inputs();
        EXPECT_TRUE(in.lines[0]) << name; // every window's default lines include line 0
    }
}

TEST(SimProtocols, BadStatementsAreRefused)
{
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"serial 8 0x41", "bad line number \"8\" (0 to 7)"},
        {"serial 0 baud=0 0x41", "bad baud rate \"0\" (1 to 1e+08)"},
        {"serial 0 parity=even 0x41", "a parity bit needs bits=7"},
        {"serial 0 0x141", "bad byte \"0x141\" (0 to 255)"},
        {"serial 0 0x41:late", "bad serial character \"0x41:late\""},
        {"serial 0 colour=red 0x41", "bad serial option \"colour=red\""},
        {"serial 0", "no traffic"},
        {"i2c scl=2 sda=2 start stop", "scl and sda on one line"},
        {"i2c 0x41:maybe", "bad i2c item \"0x41:maybe\""},
        {"spi mode=4 0x41", "bad mode \"4\" (0 to 3)"},
        {"spi ss=1 sck=1 0x41", "two spi signals on one line"},
        {"ps2 0x1C:noack", "bad ps2 frame \"0x1C:noack\""},
        {"ps2 every=0 0x1C", "bad repeat time \"0\" (1e-09 to 1e+06) s"},
        {"ps2 order=middle 0x1C", "bad bit order \"middle\" (msb or lsb)"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(podsim::parseScene(std::string("pod 1\n") + c.text + "\n", &error)) << c.text;
        EXPECT_EQ(error, std::string("line 2: ") + c.error) << c.text;
    }
}

} // namespace

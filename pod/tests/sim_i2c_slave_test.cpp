// The simulated pod's I2C slave as scenes build it (its bus behaviour is
// tested with the I2C controller's scripts).
#include "podsim/i2c_slave.h"
#include "podsim/sim.h"

#include <gtest/gtest.h>

namespace {

TEST(SimI2cSlave, TheSceneStatementAndTheBuiltInScenePutAMemoryOnLines0And1)
{
    std::string error;
    const auto sim = podsim::loadScene("i2cslave", &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_EQ(sim->pods().size(), 1u);
    const auto pod = sim->pods().front();
    const auto slave = podsim::i2cSlaveOf(*pod);
    ASSERT_TRUE(slave);
    EXPECT_EQ(slave->memory()[0], 0x51);
    EXPECT_EQ(slave->memory()[255], 0xFF);
    EXPECT_FALSE(pod->inputs().lines[0]) << "SCL is left to the pull-up";
    EXPECT_TRUE(pod->inputs().lines[1]->level(0)) << "the released SDA reads high";
    for (int line = 2; line < 8; ++line)
        EXPECT_FALSE(pod->inputs().lines[static_cast<size_t>(line)]) << line;

    // The bytes after address 0xA2 fill memory from offset 0, so 1 2 0x03 land at offsets 0 to 2
    // and offset 3 keeps the 0xFF fill.
    const auto bytes = podsim::parseScene("pod 2\ni2c slave 0xA2 1 2 0x03\n", &error);
    ASSERT_TRUE(bytes) << error;
    const auto memory = podsim::i2cSlaveOf(*bytes->pods().front())->memory();
    EXPECT_EQ((std::vector<uint8_t>(memory.begin(), memory.begin() + 4)), (std::vector<uint8_t>{1, 2, 3, 0xFF}));

    // The traffic form stays as it was, without a slave.
    const auto traffic = podsim::parseScene("pod 1\ni2c start 0xA0 stop\n", &error);
    ASSERT_TRUE(traffic) << error;
    EXPECT_FALSE(podsim::i2cSlaveOf(*traffic->pods().front()));
}

TEST(SimI2cSlave, TheSlaveGoesWithItsScene)
{
    std::string error;
    auto sim = podsim::parseScene("pod 1\ni2c slave 0xA0 1 2\n", &error);
    ASSERT_TRUE(sim) << error;
    // Weak pointers observe without owning, so their expiry after sim.reset() shows that the scene
    // held the last owning references to both the pod and its slave.
    const std::weak_ptr<podsim::I2cSlave> slave = podsim::i2cSlaveOf(*sim->pods().front());
    const std::weak_ptr<podsim::Pod> pod = sim->pods().front();
    ASSERT_FALSE(slave.expired());
    sim.reset();
    EXPECT_TRUE(pod.expired());
    EXPECT_TRUE(slave.expired()) << "nothing holds the slave once its pod is gone";
}

TEST(SimI2cSlave, BadSlaveStatementsAreRefused)
{
    // An address followed by 257 zero bytes, one more than the 256-byte memory accepts.
    std::string tooMany = "i2c slave 0xA0";
    for (int i = 0; i < 257; ++i)
        tooMany += " 0";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"i2c slave", "missing slave address"},
        {"i2c slave 0x1A0", "bad slave address \"0x1A0\" (0 to 255)"},
        {"i2c slave 0xA0 256", "bad byte \"256\" (0 to 255)"},
        {tooMany, "more than 256 bytes for the slave's memory"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(podsim::parseScene("pod 1\n" + c.text + "\n", &error)) << c.text;
        EXPECT_EQ(error, "line 2: " + c.error) << c.text;
    }
}

} // namespace

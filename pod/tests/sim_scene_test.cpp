#include "sim_fixture.h"
#include "podsim/capture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace quelb::usb;

namespace {

TEST(SimScene, EnvironmentPicksABuiltInSceneOrAFileOrNoPod)
{
    const char *path = "scene_test.txt";
    {
        std::ofstream file(path);
        file << "# three pods\npod 3 product=18\npod 4\nline 0 clock 1ms\npod 0x10 vendor=0x1234\n";
    }
    const struct {
        const char *scene;
        int devices;
    } cases[] = {{"two", 2}, {"empty", 0}, {path, 2}, {"no-such-scene", 0}, {nullptr, 0}};
    for (const auto &c : cases) {
        if (c.scene)
            setenv("QUELBPOD_SIM", c.scene, 1);
        else
            unsetenv("QUELBPOD_SIM");
        setBackend(nullptr);
        UsbDevice device;
        EXPECT_EQ(device.CountDevices(), c.devices) << (c.scene ? c.scene : "unset");
    }
    unsetenv("QUELBPOD_SIM");
    setBackend(nullptr);
    std::remove(path);
}

TEST(SimScene, MalformedScenesNameTheLine)
{
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"line 0 high\n", "line 1: an input line before the first pod line"},
        {"pod 1\nline 8 high\n", "line 2: bad line number"},
        {"pod 1 product=x\n", "line 1: bad pod line"},
        {"pod 1\nanalog 3 dc 1\n", "line 2: bad analog channel"},
        {"pod 1\n\nline 0 clock 5furlongs\n", "line 3: bad logic source"},
        {"pod 1\nwire 0 9\n", "line 2: bad wire"},
        {"pod 1\neeprom 96 0x100\n", "line 2: bad eeprom byte"},
        {"pod 1\neeprom 16384 1\n", "line 2: bad eeprom address"},
        {"pod 1\nloop 0 1\n", "line 2: unknown keyword loop"},
        {"host fast\npod 1\n", "line 1: bad host rate"},
        {"host -1\n", "line 1: bad host rate"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(podsim::parseScene(c.text, &error), nullptr) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(SimScene, PodOptionsReachTheDevices)
{
    auto sim = podsim::parseScene("pod 7 product=19 driver=none chip=older speed=full\n"
                                  "eeprom 96 1 0x02\n"
                                  "pod 8 open=fail\n");
    ASSERT_NE(sim, nullptr);
    const auto pods = sim->pods();
    ASSERT_EQ(pods.size(), 2u);
    EXPECT_EQ(pods[0]->product(), 19);
    EXPECT_FALSE(pods[0]->spec().driverVersion.has_value());
    EXPECT_TRUE(pods[0]->spec().olderChip);
    EXPECT_TRUE(pods[0]->spec().fullSpeed);
    EXPECT_EQ(pods[0]->eepromContents()[96], 1);
    EXPECT_EQ(pods[0]->eepromContents()[97], 2);
    EXPECT_EQ(pods[0]->eepromContents()[98], 0x14) << "the rest of the default stays";
    EXPECT_TRUE(pods[1]->spec().failsToOpen);
}

TEST(SimScene, HostRateLimitsTheCaptureStream)
{
    const podsim::CaptureModel before = podsim::captureModel();
    ASSERT_NE(podsim::loadScene("slowhost"), nullptr);
    EXPECT_EQ(podsim::captureModel().hostBytesPerSecond, 10e6);
    podsim::setCaptureModel(before);
}

} // namespace

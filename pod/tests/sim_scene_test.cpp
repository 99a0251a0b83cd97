/*
 * Tests the scene text that sets up the simulator. It covers how QUELBPOD_SIM picks a built-in
 * scene or a file, how malformed lines are refused with their line number without touching the
 * global capture model, and the numeric range edges. It also covers the file checks, the 255-pod
 * limit, and what built-in scenes put on a pod's inputs. Tests that change the process-wide
 * capture model save it first and restore it with setCaptureModel, so later tests see it
 * unchanged.
 */
#include "sim_fixture.h"
#include "podsim/capture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace quelb::usb;

namespace {

TEST(SimScene, EnvironmentPicksABuiltInSceneOrAFileOrNoPod)
{
    // The process id in the name keeps parallel test processes from sharing the file.
    const std::string scene = (std::filesystem::temp_directory_path() /
                               ("scene-" + std::to_string(getpid()) + ".txt")).string();
    const char *path = scene.c_str();
    {
        std::ofstream file(path);
        // The file declares three pods, yet the case below expects two devices to be counted.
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
        // setBackend(nullptr) drops the current backend, so the next UsbDevice count picks up the
        // scene from the variable just set.
        setBackend(nullptr);
        UsbDevice device;
        EXPECT_EQ(device.CountDevices(), c.devices) << (c.scene ? c.scene : "unset");
    }
    // Leaves the environment and backend as they were, for the tests that follow.
    unsetenv("QUELBPOD_SIM");
    setBackend(nullptr);
    std::remove(path);
}

TEST(SimScene, MalformedScenesNameTheLineAndChangeNothing)
{
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"line 0 high\n", "line 1: an input line before the first pod line"},
        {"pod 1\nline 8 high\n", "line 2: bad line number \"8\" (0 to 7)"},
        {"pod 1\nline -1 high\n", "line 2: bad line number \"-1\" (0 to 7)"},
        {"pod 1 product=x\n", "line 1: bad product \"x\" (0 to 65535)"},
        {"pod 1 colour=red\n", "line 1: bad pod option \"colour=red\""},
        {"pod 1\nanalog 3 dc 1\n", "line 2: bad analog channel \"3\" (1 to 2)"},
        {"pod 1\n\nline 0 clock 5furlongs\n", "line 3: bad clock period \"5furlongs\" (1e-09 to 1e+06) s"},
        {"pod 1\nline 0 clock nan\n", "line 2: bad clock period \"nan\" (1e-09 to 1e+06) s"},
        {"pod 1\nline 0 clock inf\n", "line 2: bad clock period \"inf\" (1e-09 to 1e+06) s"},
        {"pod 1\nline 0 clock 0\n", "line 2: bad clock period \"0\" (1e-09 to 1e+06) s"},
        {"pod 1\nline 0 clock -10us\n", "line 2: bad clock period \"-10us\" (1e-09 to 1e+06) s"},
        {"pod 1\nline 0 clock 1e-30s\n", "line 2: bad clock period \"1e-30s\" (1e-09 to 1e+06) s"},
        {"pod 1\nline 0 clock 1us 1.5\n", "line 2: bad duty \"1.5\" (0 to 1)"},
        {"pod 1\ntrg pattern 0110 0\n", "line 2: bad pattern step \"0\" (1e-09 to 1e+06) s"},
        {"pod 1\nclk pattern 012 1us\n", "line 2: bad pattern bits \"012\" (0 and 1 only)"},
        {"pod 1\nline 0 high low\n", "line 2: unexpected \"low\" after line"},
        {"pod 1\nanalog 1 dc 1e6\n", "line 2: bad volts \"1e6\" (-1000 to 1000)"},
        {"pod 1\nanalog 2 sine 1 nan\n", "line 2: bad frequency \"nan\" (0 to 1e+09)"},
        {"pod 1\nanalog 2 sine 1 50 -inf\n", "line 2: bad offset \"-inf\" (-1000 to 1000)"},
        {"pod 1\nwire 0 9\n", "line 2: bad input line \"9\" (0 to 7)"},
        {"pod 1\neeprom 96 0x100\n", "line 2: bad eeprom byte \"0x100\" (0 to 255)"},
        {"pod 1\neeprom 16384 1\n", "line 2: bad eeprom address \"16384\" (0 to 16383)"},
        {"pod 1\neeprom 16383 1 2\n", "line 2: eeprom bytes run past the end (16384 bytes)"},
        {"pod 1\nloop 0 1\n", "line 2: unknown keyword loop"},
        {"host fast\npod 1\n", "line 1: bad host rate \"fast\" (0 to 1e+06)"},
        {"host -1\n", "line 1: bad host rate \"-1\" (0 to 1e+06)"},
        {"host 10\npod 1\nline 0 clock 0s\n", "line 3: bad clock period \"0s\" (1e-09 to 1e+06) s"},
        {"pod 1\nanalog 1 square 0 5 0\n", "line 2: bad frequency \"0\" (1e-06 to 1e+09)"},
        {"pod 1\nanalog 2 ramp 0 5 -1ms\n", "line 2: bad ramp period \"-1ms\" (1e-09 to 1e+06) s"},
        {"frontend 3 1 0\n", "line 1: bad analog channel \"3\" (1 to 2)"},
        {"frontend 1 nan 0\n", "line 1: bad gain \"nan\" (0 to 100)"},
        {"unplug 1s\n", "line 1: an input line before the first pod line"},
        {"pod 1\nunplug -1s\n", "line 2: bad time \"-1s\" (0 to 1e+06) s"},
        {"pod 1\nfrontend 1 1.1 0.3\nplug 5s 6s\n", "line 3: unexpected \"6s\" after plug"},
    };
    // The capture model is global. Cases such as "host 10" followed by a bad clock show that
    // earlier lines' settings take effect only if the whole scene parses.
    const podsim::CaptureModel before = podsim::captureModel();
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(podsim::parseScene(c.text, &error), nullptr) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(podsim::captureModel().hostBytesPerSecond, before.hostBytesPerSecond)
            << "a failed scene sets no host ceiling: " << c.text;
        EXPECT_EQ(podsim::captureModel().analogGain, before.analogGain) << c.text;
    }
}

TEST(SimScene, NumbersAtTheEdgesOfTheirRangesAreTaken)
{
    std::string error;
    auto sim = podsim::parseScene("pod 0xFFFF product=0 driver=0xFFFFFFFF\n"
                                  "line 7 clock 1ns 0 -1000000s\nline 0 pattern 01 0.001us\n"
                                  "analog 1 sine -1000 0 1000\neeprom 16383 0xFF\nwire 7 0\n",
                                  &error);
    ASSERT_NE(sim, nullptr) << error;
    EXPECT_EQ(sim->pods().at(0)->eepromContents()[16383], 0xFF);
}

// A directory, a FIFO and a missing path all fail with the same message; a FIFO with no writer
// would block an open for reading, so it must be turned away before any read.
TEST(SimScene, WhatIsNotARegularFileIsNoScene)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("scene-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {folder.string(), fifo, (folder / "missing").string()}) {
        std::string error;
        EXPECT_EQ(podsim::loadScene(path, &error), nullptr) << path;
        EXPECT_EQ(error, "no built-in scene and no readable file named " + path);
    }
    std::filesystem::remove_all(folder);
}

TEST(SimScene, AFileIsMeasuredBeforeItIsReadAndTakenUpTo1MiB)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("scene-size-" + std::to_string(getpid()) + ".txt")).string();
    const struct {
        uint64_t bytes;
        bool taken;
    } cases[] = {{1u << 20, true}, {(1u << 20) + 1, false}, {uint64_t{1} << 42, false}};
    for (const auto &c : cases) {
        // One pod, then a comment to the end of a sparse file: no disk
        // space used, whatever its size (a whole read would never end).
        {
            std::ofstream file(path, std::ios::trunc);
            file << "pod 1\n#";
        }
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.bytes)), 0) << c.bytes;
        std::string error;
        const auto sim = podsim::loadScene(path, &error);
        // Sizes over 1 MiB get the same message as an unreadable path.
        EXPECT_EQ(sim != nullptr, c.taken) << c.bytes;
        if (!c.taken) {
            EXPECT_EQ(error, "no built-in scene and no readable file named " + path);
        }
    }
    std::remove(path.c_str());
}

TEST(SimScene, NoMorePodsThanTheLibraryCanList)
{
    std::string pods;
    for (int i = 0; i < 255; ++i)
        pods += "pod " + std::to_string(i) + "\n";
    std::string error;
    const auto all = podsim::parseScene(pods, &error);
    ASSERT_NE(all, nullptr) << error;
    EXPECT_EQ(all->pods().size(), 255u);
    EXPECT_EQ(podsim::parseScene(pods + "pod 255\n", &error), nullptr);
    EXPECT_EQ(error, "line 256: more than 255 pods");
}

TEST(SimScene, PodOptionsReachTheDevices)
{
    // eeprom 96 1 0x02 writes bytes 1 and 2 at addresses 96 and 97 of the first pod, whose other
    // bytes keep their defaults.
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

TEST(SimScene, MixedSignalSourcesAndTheFrontEndsError)
{
    const podsim::CaptureModel before = podsim::captureModel();
    auto sim = podsim::loadScene("mso");
    ASSERT_NE(sim, nullptr);
    const podsim::Inputs &in = sim->pods().at(0)->inputs();
    EXPECT_EQ(in.analog[0]->volts(0.0001), 2.5) << "CH1 square, high in its first half";
    EXPECT_EQ(in.analog[0]->volts(0.0006), -2.5);
    EXPECT_NEAR(in.analog[1]->volts(0.0005), 0, 1e-9) << "CH2 ramp halfway from -5 V to 5 V";

    // A frontend line changes only its own channel: channel 2 is index 1, and channel 1's gain
    // keeps its earlier value.
    ASSERT_NE(podsim::parseScene("pod 1\nfrontend 2 0.95 0.3\n"), nullptr);
    EXPECT_EQ(podsim::captureModel().analogGain[1], 0.95);
    EXPECT_EQ(podsim::captureModel().analogZeroVolts[1], 0.3);
    EXPECT_EQ(podsim::captureModel().analogGain[0], before.analogGain[0]);
    // The scene changed the global capture model, so the saved one goes back for the other tests.
    podsim::setCaptureModel(before);
}

TEST(SimScene, OscilloscopeSceneNoiseIsSeededAndSpikesRideOnTheirSource)
{
    const podsim::CaptureModel before = podsim::captureModel();
    auto sim = podsim::loadScene("scope");
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(podsim::captureModel().continuousTime);
    const podsim::Inputs &in = sim->pods().at(0)->inputs();
    EXPECT_NEAR(in.analog[0]->volts(0.00025), 2.5, 1e-9) << "CH1 sine at its crest";
    const auto &ch2 = *in.analog[1];
    EXPECT_EQ(ch2.volts(0.002), 5) << "a spike starts each millisecond";
    EXPECT_NE(ch2.volts(0.002 + 50e-9), 5) << "and lasts about one 24 Msps sample";
    bool varies = false;
    // Between spikes, from 101 µs to 299 µs, CH2 is noise within ±0.2 V. It gives the same value
    // each time an instant is queried, yet changes from one microsecond to the next.
    for (int i = 1; i < 200; ++i) {
        const double t = 1e-6 * i + 0.0001;
        EXPECT_LE(std::abs(ch2.volts(t)), 0.2);
        EXPECT_EQ(ch2.volts(t), ch2.volts(t)) << "one value per instant";
        varies = varies || ch2.volts(t) != ch2.volts(t + 1e-6);
    }
    EXPECT_TRUE(varies);
    // Same first argument, different seeds 1 and 2: the values at 1 ms must differ.
    const auto a = podsim::noiseVolts(1, 1), b = podsim::noiseVolts(1, 2);
    EXPECT_NE(a->volts(1e-3), b->volts(1e-3)) << "the seed picks the sequence";
    podsim::setCaptureModel(before);

    std::string error;
    // Refused in turn: a negative noise value, a second noise value of 2^32, spikes with a zero
    // second value, spikes with no source after them, spikes riding on spikes, and a third noise
    // value.
    for (const char *bad : {"pod 1\nanalog 1 noise -1\n", "pod 1\nanalog 1 noise 1 0x100000000\n",
                            "pod 1\nanalog 1 spikes 1ms 0 5 dc 0\n", "pod 1\nanalog 1 spikes 1ms 1us 5\n",
                            "pod 1\nanalog 1 spikes 1ms 1us 5 spikes 1ms 1us 5 dc 0\n",
                            "pod 1\nanalog 1 noise 1 2 3\n"})
        EXPECT_EQ(podsim::parseScene(bad, &error), nullptr) << bad;
}

TEST(SimScene, TheLoggersSceneCountsOnTheLinesInContinuousTime)
{
    const podsim::CaptureModel before = podsim::captureModel();
    auto sim = podsim::loadScene("logger");
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(podsim::captureModel().continuousTime);
    const podsim::Inputs &in = sim->pods().at(0)->inputs();
    // The logger scene reads 0 at 0.5 s and 165 at 165.5 s, which fits a count rising by one each
    // second.
    EXPECT_EQ(in.logicByte(0.5), 0);
    EXPECT_EQ(in.logicByte(165.5), 165);
    EXPECT_NEAR(in.analog[0]->volts(25), 5, 1e-9);
    EXPECT_NEAR(in.analog[1]->volts(45), 5, 1e-9);
    podsim::setCaptureModel(before);

    // "counter 10ms 1s" counts every 10 ms from 1 s, so 35 ms after the start the byte is 3. The
    // bad cases are a zero period, a third value and "continuous now".
    auto started = podsim::parseScene("pod 1\ncounter 10ms 1s\n");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->pods().at(0)->inputs().logicByte(1.0 + 0.035), 3);
    std::string error;
    for (const char *bad : {"pod 1\ncounter 0\n", "pod 1\ncounter 1s 2s 3s\n", "pod 1\ncontinuous now\n"}) {
        EXPECT_EQ(podsim::parseScene(bad, &error), nullptr) << bad;
        EXPECT_EQ(error.substr(0, 7), "line 2:") << bad;
    }
    // The refused scenes, "continuous now" among them, must leave continuous time off.
    EXPECT_FALSE(podsim::captureModel().continuousTime);
}

TEST(SimScene, TimedUnplugAndPlugHappenOnceDue)
{
    // Pod 1 is unplugged at 0 s and due back only at 1000 s; pod 2 is unplugged and replugged at
    // 0.
    auto sim = podsim::parseScene("pod 1\nunplug 0s\nplug 1000s\npod 2\nunplug 0\nplug 0\n");
    ASSERT_NE(sim, nullptr);
    ASSERT_EQ(sim->pods().size(), 2u) << "nothing changes before the bus is looked at";
    // enumerate applies the events now due, so pod 1 leaves, pod 2 returns, and one pod remains.
    EXPECT_EQ(sim->enumerate().size(), 1u);
    ASSERT_EQ(sim->pods().size(), 1u);
    EXPECT_EQ(sim->pods()[0]->id(), 2) << "pod 2 was pulled out and plugged in again";
}

TEST(SimScene, HostRateLimitsTheCaptureStream)
{
    const podsim::CaptureModel before = podsim::captureModel();
    ASSERT_NE(podsim::loadScene("slowhost"), nullptr);
    EXPECT_EQ(podsim::captureModel().hostBytesPerSecond, 10e6);
    podsim::setCaptureModel(before);
}

} // namespace

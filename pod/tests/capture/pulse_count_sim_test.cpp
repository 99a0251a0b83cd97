// Pulse counting end to end on the simulated pod's internal-clock image.
#include "clock.h"
#include "fast_sim_fixture.h"
#include "podsim/generator.h"

#include <array>
#include <chrono>
#include <thread>

namespace {

using Counts = std::array<int32_t, 8>;

Counts pulseCounts()
{
    Counts c{};
    GetPulseCount(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
    return c;
}

// Counts once they have reached `expected` (the inputs are finite scripts that
// end in steady levels, so the counts then stay), or after 60 s.
Counts countsOnceAt(const Counts &expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Counts now = pulseCounts();
    while (now != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now = pulseCounts();
    }
    return now;
}

class PulseCounting : public FastCaptureSim {
protected:
    void TearDown() override
    {
        StopPulseCount();
        FastCaptureSim::TearDown();
    }
};

TEST_F(PulseCounting, CountsTheChangesAtSamplesThatPassTheGate)
{
    const double us = 1e-6;
    // Signal 0 changes six times; signal 7 is high from 25 us to 45 us.
    pod->setLine(0, podsim::scriptedEdges(false, {10 * us, 20 * us, 30 * us, 40 * us, 50 * us, 60 * us}));
    pod->setLine(7, podsim::scriptedEdges(false, {25 * us, 45 * us}));
    for (int line = 1; line < 7; ++line)
        pod->setLine(line, podsim::constantLevel(false));

    ASSERT_EQ(StartPulseCount(67, 0x80, 0x80), 1);
    // While signal 7 is high: two changes of signal 0 and the rise of signal 7.
    EXPECT_EQ(countsOnceAt({2, 0, 0, 0, 0, 0, 0, 1}), (Counts{2, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_EQ(StopPulseCount(), 1);
    EXPECT_EQ(pulseCounts(), (Counts{2, 0, 0, 0, 0, 0, 0, 1})) << "the counters keep their values";

    ASSERT_EQ(StartPulseCount(67, 0, 0), 1);
    EXPECT_EQ(countsOnceAt({6, 0, 0, 0, 0, 0, 0, 2}), (Counts{6, 0, 0, 0, 0, 0, 0, 2}));
}

// The generator's recorded output, wired back to the pod's inputs, is
// counted as it was put out.
TEST_F(PulseCounting, CountsThePulsesThePodGenerated)
{
    uint8_t *pattern = MakeBuffer(65536);
    ASSERT_NE(pattern, nullptr);
    // Signal 0 toggles every 10 samples over the first 1000 (100 changes),
    // signal 1 rises once at sample 500.
    for (uint32_t i = 0; i < 65536; ++i)
        pattern[i] = static_cast<uint8_t>((i < 1000 ? (i / 10) % 2 : 0) | (i >= 500 ? 2 : 0));
    ASSERT_EQ(StartGenerate(17, 0x80, pattern, 65536), 1);
    char running = 1;
    for (int i = 0; i < 5000 && running; ++i) {
        GenerateStatus(nullptr, &running, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StopGenerate();
    ASSERT_FALSE(pod->outputs().empty());
    podsim::replayOutputs(*pod, 10e-6);

    ASSERT_EQ(StartPulseCount(67, 0, 0), 1);
    EXPECT_EQ(countsOnceAt({100, 1, 0, 0, 0, 0, 0, 0}), (Counts{100, 1, 0, 0, 0, 0, 0, 0}));
    DeleteBuffer(pattern);
}

TEST_F(PulseCounting, AStopWithoutACountReturnsAtOnce)
{
    // Virtual time: a stop that waited for a worker would sleep through the
    // library's one-second grace, however fast the machine.
    struct VirtualClock final : quelb::Clock {
        uint32_t now = 0;
        uint32_t tickMs() override { return now; }
        void sleepMs(uint32_t ms) override { now += ms; }
    } virtualClock;
    quelb::setClock(&virtualClock);
    EXPECT_EQ(StopPulseCount(), 1);
    quelb::setClock(nullptr);
    EXPECT_LT(virtualClock.now, 500u);
    sim->unplug(pod);
    EXPECT_EQ(StartPulseCount(67, 0, 0), 0) << "no pod";
}

} // namespace

/*
 * Tests the pulse counter window against a simulated pod whose capture runs as fast as it is read,
 * and tests the free function that turns a count and a divisor into display text. The Pulses
 * fixture sets that capture pacing before it builds the window, and restores the default after it
 * destroys the window. Tests script levels on the pod's eight lines and start counting with the
 * start button. They poll the library's eight counters until they settle, then call CountTick by
 * hand to refresh the Freq1 labels. The gate tests click each line's gate button through its
 * states and check the mask, value and icon it sets.
 */
#include "pulsecounter.h"
#include "tool_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

using namespace quelb::tools;
using Counts = std::array<int32_t, 8>;

namespace {

// Seconds in one microsecond, so 5 * us in an edge list is a time of 5 microseconds.
constexpr double us = 1e-6;

class Pulses : public ToolTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first, and the capture model is set before the window exists, so
        // the window's pod gets the fast pacing from the start.
        ToolTest::SetUp();
        podsim::CaptureModel model;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
        window = std::make_unique<PulseCounter>(services);
    }
    void TearDown() override
    {
        // The window is destroyed first, so it stops using the pod while the capture model and the
        // base fixture are still in place.
        window.reset();
        podsim::setCaptureModel({});
        ToolTest::TearDown();
    }

    static Counts counts()
    {
        Counts c{};
        GetPulseCount(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        return c;
    }

    // The library's counts once `done` holds for them, or after 10 s.
    static Counts countsWhen(const std::function<bool(const Counts &)> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Counts c = counts();
        // Polls every 2 ms. On timeout the last counts are returned anyway, so a failed
        // expectation prints what was really counted.
        while (!done(c) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            c = counts();
        }
        return c;
    }

    // The inputs end in steady levels, so counts that reach `expected` stay.
    static Counts countsOnceAt(const Counts &expected)
    {
        return countsWhen([&](const Counts &c) { return c == expected; });
    }

    QStringList readings() const
    {
        QStringList texts;
        // Labels are read in Freq1 order, so entry i of the list is line i's reading.
        for (QLabel *reading : window->Freq1)
            texts << reading->text();
        return texts;
    }

    std::unique_ptr<PulseCounter> window;
};

} // namespace

TEST(PulseReading, IsTheQuotientWithoutALeadingBlank)
{
    // Each reading is the count divided by the divisor. For example, 7 / 2 prints as 3.5, and a
    // whole result prints without a decimal point.
    EXPECT_EQ(PulseReadingText(7, 2), "3.5");
    EXPECT_EQ(PulseReadingText(2000, 2), "1000");
    EXPECT_EQ(PulseReadingText(0, 1), "0");
    // 2147483646 is one below the counter's top, so it still prints as a number, and dividing it
    // by 2 gives 1073741823.
    EXPECT_EQ(PulseReadingText(2147483646, 1), "2147483646");
    EXPECT_EQ(PulseReadingText(2147483646, 2), "1073741823");
    // The library's counters stop at the top of their 32 bits: a count there
    // says only that it went past, never a frozen number.
    EXPECT_EQ(PulseReadingText(2147483647, 1), "Overflow");
    EXPECT_EQ(PulseReadingText(2147483647, 2), "Overflow");
}

TEST_F(Pulses, CountsScriptedPulsesAsPulsesAndEdges)
{
    auto pod = plug(4);
    constexpr int N = 250;
    std::vector<double> edges;
    for (int k = 0; k < 2 * N; ++k)
        edges.push_back(5 * us + k * 2 * us);
    for (int line = 0; line < 8; ++line)
        pod->setLine(line, podsim::constantLevel(false));
    pod->setLine(2, podsim::scriptedEdges(false, edges));
    window->Load();
    EXPECT_EQ(window->windowTitle(), "Pod 4 - Quelb QV Pulse Counter");
    // Before anything is counted, all eight readings show three dashes.
    EXPECT_EQ(readings(), QStringList(8, "---"));

    // The first click starts, though Counting was never set.
    window->StartButton->click();
    EXPECT_EQ(window->StartButton->text(), "Stop Pulse Counting");
    EXPECT_TRUE(window->Timer1->isActive());
    for (QToolButton *gate : window->Trig)
        EXPECT_FALSE(gate->isEnabled());
    EXPECT_EQ(countsOnceAt({0, 0, 2 * N, 0, 0, 0, 0, 0})[2], 2 * N);
    window->CountTick();
    // The default display shows pulses, which is the edge count halved: 500 edges read as 250.
    EXPECT_EQ(readings(), (QStringList{"0", "0", "250", "0", "0", "0", "0", "0"}));
    // Option2 shows the raw edge count, 500, from the same counts and without a new tick.
    window->Option2->click();
    EXPECT_EQ(window->Freq1[2]->text(), "500");

    // The second click stops counting, and the gate buttons can be changed again once it has
    // stopped.
    window->StartButton->click();
    EXPECT_EQ(window->StartButton->text(), "Clear Counts and Start Pulse Counting");
    for (QToolButton *gate : window->Trig)
        EXPECT_TRUE(gate->isEnabled());
    EXPECT_TRUE(window->Timer1->isActive()) << "one more tick shows the final counts";
    window->CountTick();
    EXPECT_FALSE(window->Timer1->isActive());
    // Switching back to pulses after the stop still halves the held count, so 500 edges show as
    // 250.
    window->DisplayPulse->click();
    EXPECT_EQ(window->Freq1[2]->text(), "250");
}

TEST_F(Pulses, TheGateDecidesWhichSamplesCount)
{
    auto pod = plug(1);
    // Signal 0 changes six times; signal 7 is high from 25 us to 45 us.
    pod->setLine(0, podsim::scriptedEdges(false, {10 * us, 20 * us, 30 * us, 40 * us, 50 * us, 60 * us}));
    pod->setLine(7, podsim::scriptedEdges(false, {25 * us, 45 * us}));
    for (int line = 1; line < 7; ++line)
        pod->setLine(line, podsim::constantLevel(false));
    window->Load();
    // Option2 makes the readings raw edge counts, which the cases compare directly.
    window->Option2->click();

    const struct {
        int clicks; // on signal 7's gate button
        uint8_t mask, value;
        const QIcon *picture;
        Counts counts;
    } cases[] = {
        {0, 0x00, 0x00, &window->DontCare, {6, 0, 0, 0, 0, 0, 0, 2}},
        {1, 0x80, 0x00, &window->Low, {4, 0, 0, 0, 0, 0, 0, 1}},
        {1, 0x80, 0x80, &window->High, {2, 0, 0, 0, 0, 0, 0, 1}},
        {1, 0x00, 0x00, &window->DontCare, {6, 0, 0, 0, 0, 0, 0, 2}},
    };
    for (const auto &c : cases) {
        for (int k = 0; k < c.clicks; ++k)
            window->Trig[7]->click();
        EXPECT_EQ(window->GateMask, c.mask);
        EXPECT_EQ(window->GateValue, c.value);
        // Icons are compared by cache key, so each must be the window's own DontCare, Low or High
        // icon. Trig[0] is never clicked, so it stays don't-care.
        EXPECT_EQ(window->Trig[7]->icon().cacheKey(), c.picture->cacheKey());
        EXPECT_EQ(window->Trig[0]->icon().cacheKey(), window->DontCare.cacheKey());
        // Each case starts and then stops counting, and the CountTick after the stop shows the
        // final counts.
        window->StartButton->click();
        EXPECT_EQ(countsOnceAt(c.counts), c.counts) << int(c.mask) << " " << int(c.value);
        window->StartButton->click();
        window->CountTick();
        EXPECT_EQ(window->Freq1[0]->text(), QString::number(c.counts[0]));
        EXPECT_EQ(window->Freq1[7]->text(), QString::number(c.counts[7]));
    }
}

TEST_F(Pulses, DemoCountsGrowWhileCountingOnly)
{
    window->Load();
    EXPECT_EQ(window->windowTitle(), "Demo Mode - Quelb QV Pulse Counter");
    // There is one random value per line. The readings that follow equal each value times 468,
    // rounded: 0.25 gives 117, and 0.999 gives 467.532, which shows as 468.
    services.randomValues = {0.5, 1.0, 0.0, 0.25, 0.75, 0.999, 0.001, 0.5};
    window->StartButton->click();
    window->Option2->click(); // a redraw while counting runs also adds
    EXPECT_EQ(readings(), (QStringList{"234", "468", "0", "117", "351", "468", "0", "234"}));
    for (int tick = 1; tick <= 5; ++tick) {
        // Each tick may add from 0 to 468 to every demo counter and never takes any away.
        const auto before = window->DemoCounts;
        window->CountTick();
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_GE(window->DemoCounts[i], before[i]);
            EXPECT_LE(window->DemoCounts[i], before[i] + 468);
        }
    }
    window->StartButton->click();
    window->CountTick(); // the final tick
    EXPECT_FALSE(window->Timer1->isActive());
    const QStringList final = readings();
    // After the stop, switching to pulses and back to edges redraws without adding anything, so
    // the readings match the final ones.
    window->DisplayPulse->click();
    window->Option2->click();
    EXPECT_EQ(readings(), final);

    window->StartButton->click();
    EXPECT_EQ(window->DemoCounts, (std::array<int64_t, 8>{})) << "a start clears the counts";
}

TEST_F(Pulses, ClosingIdleOrCountingEndsTheCount)
{
    auto pod = plug(1);
    pod->setLine(0, podsim::squareClock(4 * us));
    window->Load();
    window->show();
    // The window is closed while idle, with nothing counting, and is only checked to be hidden.
    window->close();
    EXPECT_FALSE(window->isVisible());

    // A new window is built for the counting case, which replaces and destroys the earlier one.
    window = std::make_unique<PulseCounter>(services);
    window->Load();
    window->show();
    window->StartButton->click();
    ASSERT_GT(countsWhen([](const Counts &c) { return c[0] > 0; })[0], 0);
    window->close();
    EXPECT_FALSE(window->Timer1->isActive());
    const Counts after = counts();
    // At full capture speed, 20 ms would add edges if the worker still ran, so equal counts show
    // that it has stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counts(), after) << "the worker stopped";
}

TEST_F(Pulses, WindowPicture)
{
    plug(1);
    window->Load();
    // One click sets gate 1 to low and two clicks set gate 2 to high, so the picture shows all
    // three icons.
    window->Trig[1]->click();
    window->Trig[2]->click();
    window->Trig[2]->click();
    window->show();
    // The screenshot is written into the build directory, and the test fails only if the save
    // fails.
    EXPECT_TRUE(window->grab().save(QUELB_BUILD_DIR "/quelbqvpc-main-window.png"));
}

/*
 * Tests the frequency generator window against a simulated pod. Positions 1 to 6 of the
 * seven-entry list load counter image variant position minus 1 and label the eight signals.
 * Position 0 changes nothing. In demo mode, or when the image file is missing, no labels show and
 * NowOn stays hidden. downloads counts the image loads seen in the pod's request log. A test can
 * therefore tell whether a choice loaded the image again.
 */
#include "frequencygenerator.h"
#include "tool_fixture.h"

#include "podsim/counter.h"

#include <QDir>

using namespace quelb::tools;

namespace {

class Generator : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        window = std::make_unique<FrequencyGenerator>(services);
        // Images are looked up in ProgramFolder. A test can switch it to an empty folder to make a
        // load fail.
        window->ProgramFolder = programFolder();
    }
    void TearDown() override
    {
        window.reset();
        ToolTest::TearDown();
    }

    // The user's choice of a list entry.
    void choose(int position)
    {
        // setCurrentIndex does not emit activated, so the signal is raised by hand, as a user's
        // pick would.
        window->Combo1->setCurrentIndex(position);
        emit window->Combo1->activated(position);
    }

    QStringList labels() const
    {
        QStringList texts;
        for (QLabel *label : window->f)
            texts << label->text();
        return texts;
    }

    // Downloads begun: each holds the CPU first.
    static int downloads(const podsim::Pod &pod)
    {
        int count = 0;
        for (const auto &r : pod.requestLog())
            count += r.request == 0xA0 && r.value == podsim::kCpuControlFx2 && !r.data.empty() && r.data[0] == 1;
        return count;
    }

    std::unique_ptr<FrequencyGenerator> window;
};

// The eight labels read a single space each before any set has run.
const QStringList blank{" ", " ", " ", " ", " ", " ", " ", " "};

} // namespace

TEST_F(Generator, EachPositionRunsItsSetAndLabelsItsSignals)
{
    auto pod = plug(3);
    window->Load();
    EXPECT_EQ(window->Combo1->count(), 7);
    EXPECT_EQ(window->Combo1->currentText(), "Select the Frequencies to Generate...");
    EXPECT_EQ(labels(), blank);
    EXPECT_FALSE(window->NowOn->isVisibleTo(window.get()));
    EXPECT_EQ(window->windowTitle(), "Quelb QV Frequency Generator");

    const struct {
        int position;
        const char *signal0;
        const char *signal7;
        double hertz0;
    } cases[] = {
        {5, "64Hz", "0.5Hz", 64},   {1, "1MHz", "7.8125kHz", 1e6}, {2, "32kHz", "250Hz", 32e3},
        {3, "750kHz", "5.859375kHz", 750e3}, {4, "19.2kHz", "150Hz", 19.2e3}, {6, "1920Hz", "15Hz", 1920},
    };
    for (const auto &c : cases) {
        choose(c.position);
        ASSERT_TRUE(pod->runningImage()) << c.position;
        EXPECT_EQ(pod->runningImage()->kind, quelb::firmware::ImageKind::Counter);
        // Positions start at 1 for variant 0, because position 0 is the prompt.
        EXPECT_EQ(pod->runningImage()->variant, c.position - 1);
        EXPECT_EQ(window->f[0]->text(), c.signal0);
        EXPECT_EQ(window->f[7]->text(), c.signal7);
        EXPECT_TRUE(window->NowOn->isVisibleTo(window.get()));
        // Signal 7 runs at 1/128 of signal 0, so its first edge comes after half its period, 64 /
        // hertz0. For the 64 Hz set that is 1 s, and signal 7 reads 0.5Hz.
        const auto waves = podsim::counterWaves(*pod);
        ASSERT_EQ(waves.size(), 8u);
        // Signal 7 makes one period in 128 of signal 0's.
        EXPECT_DOUBLE_EQ(waves[7]->nextEdge(0), 64 / c.hertz0) << c.position;
    }
    // Position 0 again: the running set and its labels stay.
    const int before = downloads(*pod);
    // The prompt entry neither downloads nor clears, so position 6's labels and variant 5 remain.
    choose(0);
    EXPECT_EQ(downloads(*pod), before);
    EXPECT_EQ(window->f[7]->text(), "15Hz");
    EXPECT_EQ(pod->runningImage()->variant, 5);
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(Generator, ChoosingTheRunningSetAgainLoadsItAgain)
{
    auto pod = plug(1);
    window->Load();
    choose(2);
    choose(2);
    // Choosing the same set twice gives two downloads, not one.
    EXPECT_EQ(downloads(*pod), 2);
    EXPECT_EQ(pod->runningImage()->variant, 1);
}

TEST_F(Generator, DemoModeChangesNothing)
{
    // No pod is plugged, so the window loads into demo mode.
    window->Load();
    EXPECT_TRUE(window->DemoMode);
    for (int position = 0; position < 7; ++position)
        choose(position);
    EXPECT_EQ(labels(), blank);
    EXPECT_FALSE(window->NowOn->isVisibleTo(window.get()));
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(Generator, AMissingFileIsReportedAndNothingShowsAsGenerating)
{
    auto pod = plug(1);
    window->Load();
    choose(1);
    // After one good load, images are sought in an empty folder. Position 5 then reports its
    // variant 4 file as missing.
    window->ProgramFolder = directory();
    choose(5);
    EXPECT_EQ(labels(), blank);
    EXPECT_FALSE(window->NowOn->isVisibleTo(window.get()));
    ASSERT_EQ(services.messages.size(), 1);
    EXPECT_EQ(services.messages[0].toStdString(), ("Could Not Load " + QDir(directory()).filePath("counter4.bix")).toStdString());
    // The failed load leaves the CPU held, and the labels and NowOn are cleared.
    EXPECT_TRUE(pod->cpuHeld());
}

TEST_F(Generator, WindowPicture)
{
    plug(1);
    window->Load();
    choose(3);
    window->show();
    EXPECT_TRUE(window->grab().save(QUELB_BUILD_DIR "/quelbqvfg-main-window.png"));
}

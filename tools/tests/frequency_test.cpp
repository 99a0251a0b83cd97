/*
 * Checks the frequency counter's rules without widgets first: reading text, rate stepping, demo
 * readings and log records. It then drives the window against a simulated pod. The Counter fixture
 * builds a fresh window for each test. It stops the window's own timer so that each test calls
 * MeasurementTick itself, and it restores the capture model on teardown. startLogging queues a
 * file answer before clicking Start, because the button asks for a file name first.
 */
#include "frequencycounter.h"
#include "tool_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

using namespace quelb::tools;

TEST(FrequencyRules, ReadingsRatesAndRecords)
{
    const struct { int32_t changes; uint8_t rate; const char *reading; } readings[] = {
        {2097, 247, "999.93 Hz"},
        {2098, 247, "1,000.40 Hz"},
        {0, 247, "0.00 Hz"},
        {3146, 167, "1,000.09 Hz"},
        {50331648, 17, "1,000,000.00 Hz"},
    };
    // At rate 247, one more change moves the reading from 999.93 to 1,000.40 Hz. Zero changes
    // still give a formatted 0.00 Hz.
    for (const auto &r : readings)
        EXPECT_EQ(ReadingText(FrequencyOf(r.changes, r.rate)), r.reading) << r.changes;

    // Each call gives the next lower rate. The lowest, 17, maps to itself, so stepping down stops
    // there.
    const uint8_t walk[] = {247, 167, 127, 87, 67, 47, 37, 27, 17, 17};
    for (size_t k = 0; k + 1 < std::size(walk); ++k)
        EXPECT_EQ(NextLowerRate(walk[k]), walk[k + 1]);

    const struct { double r; const char *reading, *line; } demo[] = {
        {0.0, "63,882 Hz", "63882"},
        {0.5, "63,882 Hz", "63882"}, // 34888.5 rounds to the even 34888
        {0.75, "63,884 Hz", "63884"},
    };
    for (const auto &d : demo) {
        EXPECT_EQ(DemoReadingOf(d.r).reading, d.reading) << d.r;
        EXPECT_EQ(DemoReadingOf(d.r).logLine, d.line) << d.r;
    }

    // Each of the eight readings is written with two decimals and joined by commas, so 12.345 is
    // expected as 12.35.
    EXPECT_EQ(LiveLogLine({1000.4, 0, 12.345, 0, 0, 0, 0, 2e6}),
              "1000.40,0.00,12.35,0.00,0.00,0.00,0.00,2000000.00");
    // Only the first field is kept, rounded to a whole number with halves going to the even side:
    // 999.50 gives 1000 and 998.50 gives 998.
    EXPECT_EQ(FrequencyLogRecord("1000.40,0.00", "02:15:07 PM"), "1000,\"02:15:07 PM\"\r\n");
    EXPECT_EQ(FrequencyLogRecord("999.50,3.00", "11:00:00 AM"), "1000,\"11:00:00 AM\"\r\n");
    EXPECT_EQ(FrequencyLogRecord("998.50,3.00", "11:00:00 AM"), "998,\"11:00:00 AM\"\r\n");
    // A reading with no comma, such as a demo reading, is used whole.
    EXPECT_EQ(FrequencyLogRecord("63884", "01:02:03 AM"), "63884,\"01:02:03 AM\"\r\n");
}

namespace {

class Counter : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        window = std::make_unique<FrequencyCounter>(services);
    }
    void TearDown() override
    {
        // Closing before reset lets the window stop its capture. The capture model is then emptied
        // so the next test starts unpaced.
        window->close();
        window.reset();
        podsim::setCaptureModel({});
        ToolTest::TearDown();
    }

    void loadWithoutTimer()
    {
        // Ticks from the timer would race the test's own calls, so the timer is stopped straight
        // after the main load.
        FrequencyCounterMain(*window);
        window->Timer1->stop(); // ticks come from the test
    }

    // Ticks until done() holds; a minute at most, however loaded the machine.
    bool tickUntil(const std::function<bool()> &done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // Polls every 10 ms. It returns false instead of hanging when no capture completes.
        while (elapsed.elapsed() < 60000) {
            window->MeasurementTick();
            if (done())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    QStringList readings() const
    {
        QStringList texts;
        for (QLabel *label : window->Freq1)
            texts << label->text();
        return texts;
    }

    QStringList logLines(const QString &path) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Records end in CR LF, so splitting leaves a final empty entry. It is checked and
        // dropped.
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        EXPECT_EQ(lines.takeLast(), "");
        return lines;
    }

    void startLogging(const QString &path)
    {
        // The next file dialog answers with this path.
        services.fileAnswers.push_back(path);
        window->StartButton->click();
    }

    std::unique_ptr<FrequencyCounter> window;
};

void fastCaptures()
{
    // With AsFastAsRead pacing, captures arrive as fast as the window reads them.
    podsim::CaptureModel model;
    model.pacing = podsim::Pacing::AsFastAsRead;
    podsim::setCaptureModel(model);
}

} // namespace

TEST_F(Counter, MeasuresEachLineOverAFullBuffer)
{
    fastCaptures();
    const auto pod = plug(1);
    pod->setLine(0, podsim::squareClock(1e-3));
    pod->setLine(1, podsim::squareClock(1.0 / 3000, 1e-5));
    loadWithoutTimer();
    EXPECT_EQ(window->RateCode, 247);
    EXPECT_EQ(window->windowTitle(), "Quelb QV Frequency Counter");
    const QString path = directory() + "/live.txt";
    startLogging(path);
    // A label other than "--- Hz" means the first full buffer has been measured.
    ASSERT_TRUE(tickUntil([&] { return window->Freq1[0]->text() != "--- Hz"; }));
    EXPECT_TRUE(readings()[0] == "999.93 Hz" || readings()[0] == "1,000.40 Hz") << readings()[0].toStdString();
    EXPECT_TRUE(readings()[1].startsWith("2,99") || readings()[1].startsWith("3,000.")) << readings()[1].toStdString();
    // Lines with no signal set read zero.
    EXPECT_EQ(readings().mid(2), QStringList(6, "0.00 Hz"));
    // The pod number appears in the title only once a reading has come in.
    EXPECT_EQ(window->windowTitle(), "Pod 1 - Quelb QV Frequency Counter");
    const QStringList lines = logLines(path);
    // One header line and one record. Both possible readings round to 1000.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QRegularExpression(R"(^1000,"\d\d:\d\d:\d\d [AP]M"$)").match(lines[1]).hasMatch())
        << lines[1].toStdString();

    // The next capture runs: another reading follows.
    window->Freq1[0]->setText("--- Hz");
    ASSERT_TRUE(tickUntil([&] { return window->Freq1[0]->text() != "--- Hz"; }));
}

TEST_F(Counter, BreaksStepTheRateDownUntilTheStreamHolds)
{
    podsim::CaptureModel model;
    // A limited host rate breaks the stream. Each break should step RateCode down one place in the
    // walk until a rate holds.
    model.hostBytesPerSecond = 14e6;
    podsim::setCaptureModel(model);
    const auto pod = plug(1);
    loadWithoutTimer();
    // Only changes are recorded, so the vector lists the distinct rates in order.
    std::vector<uint8_t> rates{window->RateCode};
    ASSERT_TRUE(tickUntil([&] {
        if (window->RateCode != rates.back())
            rates.push_back(window->RateCode);
        return window->Freq1[0]->text() != "--- Hz";
    }));
    EXPECT_EQ(rates, (std::vector<uint8_t>{247, 167, 127}));
    EXPECT_EQ(readings()[0], "0.00 Hz");
}

TEST_F(Counter, DemoModeSimulatesSignalZeroAndLogsIt)
{
    // With the tick source at zero, every log time is the tick-zero time, 14:15:07, written as
    // 02:15:07 PM.
    services.tickSource = [] { return 0u; };
    services.dateTimeAtTickZero = QDateTime(QDate(2026, 12, 14), QTime(14, 15, 7));
    loadWithoutTimer();
    ASSERT_TRUE(window->DemoMode);
    const QString path = directory() + "/demo.txt";
    startLogging(path);
    ASSERT_EQ(services.fileDialogs.size(), 1u);
    EXPECT_EQ(services.fileDialogs[0].selectedFilter, "Text Files(*.txt)");
    EXPECT_EQ(window->StartButton->text(), "Stop Logging Data");

    // Each demo tick consumes the next random value.
    services.randomValues = {0.25, 0.9};
    const QColor first = window->Picture2->backColor();
    window->MeasurementTick();
    EXPECT_EQ(readings(), QStringList({"63,882 Hz", "--- Hz", "--- Hz", "--- Hz", "--- Hz", "--- Hz", "--- Hz", "--- Hz"}));
    // The indicator colour changes on one tick and returns on the next.
    EXPECT_NE(window->Picture2->backColor(), first);
    window->MeasurementTick();
    EXPECT_EQ(readings()[0], "63,884 Hz");
    EXPECT_EQ(window->Picture2->backColor(), first);
    EXPECT_EQ(window->windowTitle(), "Quelb QV Frequency Counter") << "titled only by printing";

    // The tick after Stop must not append, which leaves exactly three lines.
    window->StartButton->click();
    EXPECT_EQ(window->StartButton->text(), "Start Logging Data");
    window->MeasurementTick();

    const QStringList lines = logLines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "\"Quelb QV Frequency Counter Log   " +
                            QLocale::system().toString(QDate(2026, 12, 14), QLocale::LongFormat) + "\"");
    EXPECT_EQ(lines[1], "63882,\"02:15:07 PM\"");
    EXPECT_EQ(lines[2], "63884,\"02:15:07 PM\"");
}

TEST_F(Counter, LogFailuresStopOrPreventLogging)
{
    loadWithoutTimer();
    // No answer is queued, so the dialog returns nothing. That counts as cancelled and beeps.
    window->StartButton->click(); // dialog cancelled
    EXPECT_EQ(services.beeps, 1);
    EXPECT_EQ(window->StartButton->text(), "Start Logging Data");

    const QString unwritable = directory() + "/missing/log.txt";
    startLogging(unwritable);
    EXPECT_EQ(services.beeps, 2);
    EXPECT_EQ(services.messages, QStringList{"Could Not Create " + unwritable});
    EXPECT_FALSE(window->Logging);
    EXPECT_EQ(window->StartButton->text(), "Start Logging Data");

    const QString path = directory() + "/log.txt";
    startLogging(path);
    ASSERT_TRUE(window->Logging);
    ASSERT_TRUE(QFile::remove(path));
    // A directory now has the log's name, so the next append cannot open the file.
    ASSERT_TRUE(QDir(directory()).mkdir("log.txt")); // appending now fails
    window->MeasurementTick();
    EXPECT_EQ(services.messages.last(), "Could Not Write to " + path);
    EXPECT_FALSE(window->Logging);
    // Logging has stopped, but the button text still reads Stop.
    EXPECT_EQ(window->StartButton->text(), "Stop Logging Data");
    window->MeasurementTick();
    EXPECT_EQ(services.messages.size(), 2) << "no further write";
    window->StartButton->click();
    // Dialogs so far: cancelled, unwritable and good. The fourth click asks again instead of
    // resuming.
    EXPECT_EQ(services.fileDialogs.size(), 4u) << "the button starts anew";
}

TEST_F(Counter, ClosingStopsTheCapture)
{
    const auto pod = plug(1);
    loadWithoutTimer();
    uint8_t status, running = 0, triggered, percent;
    int32_t oldest, write, trigger;
    // Only running is checked. The other outputs are filled and ignored.
    CaptureStatus(&status, &running, &triggered, &oldest, &write, &trigger, &percent);
    EXPECT_EQ(running, 1);
    window->close();
    CaptureStatus(&status, &running, &triggered, &oldest, &write, &trigger, &percent);
    EXPECT_EQ(running, 0);
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(Counter, AFailedStartShowsNothingAndClosingDoesNotWait)
{
    // The capture image cannot be downloaded: no capture ever starts.
    const auto pod = plug(1);
    podsim::Fault refused;
    refused.kind = podsim::Fault::Kind::Fail;
    refused.endpoint = 0;
    refused.request = 0xA0;
    refused.times = -1;
    pod->addFault(refused);
    loadWithoutTimer();
    // Three ticks give a capture every chance to start. None does, so every label keeps "--- Hz"
    // and the title gains no pod number.
    for (int k = 0; k < 3; ++k)
        window->MeasurementTick();
    EXPECT_EQ(readings(), QStringList(8, "--- Hz"));
    EXPECT_EQ(window->windowTitle(), "Quelb QV Frequency Counter");
    // Must return although no capture is running.
    window->close();
}

TEST_F(Counter, WindowPicture)
{
    loadWithoutTimer();
    // One random value covers the single tick before the picture.
    services.randomValues = {0.1};
    window->MeasurementTick();
    window->show();
    EXPECT_TRUE(window->grab().save(QUELB_BUILD_DIR "/quelbqvfc-main-window.png"));
}

// The data logger's window: start-up, sessions driven tick by tick on a
// virtual clock, the dialogs, the views and printing.
#include "dialogs.h"
#include "logfileprocs.h"
#include "mainform.h"
#include "windowtest.h"

#include "clock.h"
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <functional>

namespace quelb::logger {
namespace {

// Runs `act` on the modal dialog of type D that the next call opens.
template <typename D>
void onDialog(std::function<void(D &)> act)
{
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

class LoggerWindow : public toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        services.tickSource = [this] { return virtualMs; };
        services.dateTimeAtTickZero = QDateTime(QDate(2026, 12, 14), QTime(23, 0, 0));
    }
    void TearDown() override
    {
        form.reset();
        WindowTest::TearDown();
    }
    void start()
    {
        form = std::make_unique<MainForm>(services);
        form->Load();
        form->Timer->stop(); // the tests tick on the virtual clock
    }
    // The tick of the window's timer, `count` times, 300 ms of virtual time apart.
    void ticks(int count)
    {
        for (int k = 0; k < count; ++k) {
            virtualMs += kTickMs;
            form->engine.LoggingTick();
        }
    }
    void startSession(const QString &interval, const QString &file = QStringLiteral("run.log"))
    {
        services.fileAnswers.push_back(directory() + "/" + file);
        onDialog<StartLogDialog>([interval](StartLogDialog &d) {
            d.SampleIntervalBox->setText(interval);
            d.OKButton->click();
        });
        form->LogButton->click();
    }
    QStringList lines(const QString &file) const
    {
        QFile f(directory() + "/" + file);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    struct MenuState {
        bool newLogging, open, save, views, stop;
    };
    MenuState menus() const
    {
        return {form->NewLogging->isEnabled(), form->Open->isEnabled(), form->Save->isEnabled(),
                form->viewtype[2]->isEnabled() && form->Search->isEnabled() && form->PrintLogData->isEnabled(),
                form->StopLogging->isEnabled()};
    }

    uint32_t virtualMs = 0;
    std::unique_ptr<MainForm> form;
};

TEST_F(LoggerWindow, ThreeHoursOfDemoLoggingRollOverMidnightOnTheRecord)
{
    start();
    EXPECT_EQ(form->windowTitle(), "Quelb Data Logger - by Dorq - DEMO MODE (simulated data)");
    EXPECT_EQ(form->LogButton->text(), "Start Logging");
    const MenuState atStart = menus();
    EXPECT_TRUE(atStart.newLogging && atStart.open && form->StartLogging->isEnabled());
    EXPECT_FALSE(atStart.save || atStart.views || atStart.stop || form->PrintCurrent->isEnabled());
    EXPECT_TRUE(form->Exit->isEnabled() && form->HelpMenu->isEnabled());
    EXPECT_TRUE(form->NoLogFileLabel->isVisibleTo(form.get()));

    startSession(QStringLiteral("60"));
    ASSERT_TRUE(form->engine.Logging);
    EXPECT_EQ(form->engine.SampleIntervalTicks, 240);
    EXPECT_EQ(lines("run.log").size(), 9);
    const MenuState logging = menus();
    EXPECT_TRUE(logging.stop);
    EXPECT_FALSE(logging.newLogging || logging.open || logging.save || logging.views);
    EXPECT_EQ(form->LogButton->text(), "Stop Logging");
    EXPECT_EQ(form->LoggingPrompt->text(), "Starting Logging Session");

    ticks(36000); // three hours
    EXPECT_EQ(form->LoggingPrompt->text(), "Logged Samples:  150");
    EXPECT_TRUE(form->CH1->image().pixelColor(0, 0) == Qt::white); // the boxes stay blank in demo mode
    form->LogButton->click();
    EXPECT_FALSE(form->engine.Logging);
    EXPECT_EQ(form->view.LoggedSamples, 150);
    const MenuState idle = menus();
    EXPECT_TRUE(idle.newLogging && idle.open && idle.save && idle.views);
    EXPECT_FALSE(idle.stop);

    // A record every 240 ticks of 300 ms: the 50th lands at midnight exactly.
    const QStringList all = lines("run.log");
    ASSERT_EQ(all.size(), 159);
    EXPECT_TRUE(all[0].startsWith("\"Quelb Data Log   ")) << all[0].toStdString();
    EXPECT_EQ(all[1], "\"signal 0\"");
    EXPECT_TRUE(all[9 + 48].endsWith(",-10,-10,#2026-12-14 23:58:48#")) << all[57].toStdString();
    EXPECT_TRUE(all[9 + 49].endsWith(",-10,-10,#2026-12-15#")) << all[58].toStdString();
    EXPECT_TRUE(all[9 + 50].endsWith(",-10,-10,#2026-12-15 00:01:12#")) << all[59].toStdString();
    // The demo byte follows a sine of one degree per tick.
    for (int k : {0, 49, 149}) {
        const int angle = (240 * (k + 1) - 1) % 360;
        const int expected = static_cast<int>(std::nearbyint(std::sin(angle * 3.14159265358979 / 180) * 127 + 127));
        EXPECT_EQ(form->records->LogData[k], expected) << k;
    }
    EXPECT_FLOAT_EQ(form->records->LogCH2[0], -10.0f);
    EXPECT_TRUE(form->ListView->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Header->text().startsWith("Center   Sample#:0000 Value:")) << form->Header->text().toStdString();
}

TEST_F(LoggerWindow, IntervalsTicksAndTheRecordLimitOfASession)
{
    start();
    // Interval texts and the ticks they give; the warning on each edit outside 0.25-300 s.
    const struct { const char *text; int ticks; bool warned; } cases[] = {
        {"0.3", 1, false}, {"0.375", 2, false}, {"0.625", 2, false}, {"300", 1200, false}, {"0", 0, true},
    };
    for (const auto &c : cases) {
        services.messages.clear();
        startSession(QString::fromLatin1(c.text));
        EXPECT_EQ(form->engine.SampleIntervalTicks, c.ticks) << c.text;
        EXPECT_EQ(services.messages.contains(
                      "The Sample Interval must be between 0.25 and 300.0 seconds in units of 0.25 seconds"),
                  c.warned)
            << c.text;
        form->StopLogging->trigger();
    }

    // A tick count beyond 16 bits warns and keeps the dialog open.
    services.messages.clear();
    onDialog<StartLogDialog>([](StartLogDialog &d) {
        d.SampleIntervalBox->setText(QStringLiteral("9000"));
        d.OKButton->click();
        EXPECT_TRUE(d.isVisible());
        d.CancelButton->click();
    });
    form->NewLogging->trigger();
    EXPECT_EQ(services.messages.size(), 2); // the edit and the OK
    EXPECT_FALSE(form->engine.Logging);

    // The count carried over from a session: 3 of 4 ticks gone, the first tick records.
    form->engine.TickCount = 3;
    startSession(QStringLiteral("1"));
    ticks(1);
    EXPECT_EQ(form->view.LoggedSamples, 1);
    ticks(3);
    EXPECT_EQ(form->view.LoggedSamples, 1);
    ticks(1);
    EXPECT_EQ(form->view.LoggedSamples, 2);

    // At the record limit the session stops as if the user had stopped it.
    form->view.LoggedSamples = 32766;
    ticks(4);
    EXPECT_FALSE(form->engine.Logging);
    EXPECT_EQ(form->view.LoggedSamples, 3); // read back from the file
    EXPECT_EQ(form->LogButton->text(), "Start Logging");

    // A name that cannot be created beeps after its message; a cancelled name beeps.
    services.beeps = 0;
    services.fileAnswers.push_back(directory() + "/missing/x.log");
    form->StartLogging->trigger();
    EXPECT_EQ(services.messages.last(), "Could Not Create " + directory() + "/missing/x.log");
    form->StartLogging->trigger();
    EXPECT_EQ(services.beeps, 2);
    EXPECT_FALSE(form->engine.Logging);
    EXPECT_FALSE(form->Save->isEnabled()); // no log named any more
}

} // namespace
} // namespace quelb::logger

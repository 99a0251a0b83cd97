/*
 * Checks behaviour shared by the remote controller, the PWM controller and the frequency counter
 * through their common ToolWindow base. A table gives each tool a factory and its expected titles.
 * Tests build each window on freshly installed pod simulators, load it, and check which pod it
 * opens, the fall back to demo mode and the titles. Other tests check the warning shown before the
 * driving tools start, the manual, signal renaming, printing and exit. In the loops, each window
 * is closed and ClosePod is called before the next scene.
 */
#include "frequencycounter.h"
#include "pwmcontroller.h"
#include "remotecontroller.h"
#include "tool_fixture.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>

using namespace quelb::tools;
using quelb::toolkit::MessageIcon;

namespace {

// One window of each tool that opens a pod, made the same way.
struct Tool {
    const char *name;
    // Builds the tool on the shared services and returns it through the base type, so one table
    // can hold all three tools.
    std::function<std::unique_ptr<ToolWindow>(quelb::toolkit::Services &)> make;
    const char *podTitle;  // with %1 for the pod
    const char *demoTitle; // the title right after the load
};

// Each scene tries the tools in this order.
const Tool kTools[] = {
    {"remote",
     [](auto &s) { return std::make_unique<RemoteController>(s); },
     "Pod %1 - Quelb QV Remote Controller",
     "Quelb QV Remote Controller - by Dorq - DEMO MODE (simulated data)"},
    {"pwm",
     [](auto &s) { return std::make_unique<PwmController>(s); },
     "Pod %1 - Quelb PWM Controller",
     "Quelb PWM Controller - by Dorq - DEMO MODE (simulated data)"},
    // The frequency counter titles itself only after a measurement.
    {"frequency",
     [](auto &s) { return std::make_unique<FrequencyCounter>(s); },
     "Quelb QV Frequency Counter",
     "Quelb QV Frequency Counter"},
};

using Skeleton = ToolTest;

void click(QWidget *widget)
{
    // The point (2, 2) lies inside any widget of at least 3 by 3 pixels.
    const QPointF inside(2, 2);
    // A press and then a release are sent straight to the widget, as in a real left click, with no
    // button held on the release. This lets a QLabel, which has no click(), receive a click.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, inside, widget->mapToGlobal(inside), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// A toggle, a duty, a tick: each calls the pod when there is one.
void exercise(ToolWindow &window)
{
    if (auto *remote = dynamic_cast<RemoteController *>(&window))
        remote->Command1[0]->click();
    if (auto *pwm = dynamic_cast<PwmController *>(&window))
        pwm->HScroll1[0]->setValue(9);
    // The counter ticks only in demo mode. With a pod, its capture runs by itself and calls the
    // pod anyway.
    if (auto *counter = dynamic_cast<FrequencyCounter *>(&window); counter && counter->DemoMode)
        counter->MeasurementTick();
}

} // namespace

TEST_F(Skeleton, OpensTheFirstPodOrFallsBackToDemoMode)
{
    // The frequency counter's capture uses the as-fast-as-read pacing in every scene, and the
    // default is restored at the end.
    podsim::CaptureModel model;
    model.pacing = podsim::Pacing::AsFastAsRead;
    podsim::setCaptureModel(model);
    const struct {
        const char *scene;
        std::vector<std::pair<uint16_t, bool>> pods; // id, opens
        bool demo;
        uint16_t podNumber;
    } scenes[] = {
        {"no pod", {}, true, 0},
        {"one", {{1, true}}, false, 1},
        {"two", {{5, true}, {9, true}}, false, 5},
        {"open fails", {{3, false}}, true, 3},
        {"id 40000", {{40000, true}}, false, 40000},
    };
    for (const auto &scene : scenes) {
        for (const Tool &tool : kTools) {
            // A fresh simulator is installed for each tool and scene, so pods plugged for one tool
            // do not carry over to the next.
            sim = podsim::install();
            std::vector<std::shared_ptr<podsim::Pod>> pods;
            for (const auto &[id, opens] : scene.pods)
                pods.push_back(plug(id, opens));
            auto window = tool.make(services);
            window->ProgramFolder = programFolder();
            window->Load();
            const QString where = QStringLiteral("%1, %2").arg(scene.scene, tool.name);
            EXPECT_EQ(window->DemoMode, scene.demo) << where.toStdString();
            EXPECT_EQ(window->PodNumber, scene.podNumber) << where.toStdString();
            // The frequency counter's titles have no %1, so for that tool the demo title is always
            // expected.
            const bool podTitle = !scene.demo && QString(tool.podTitle).contains("%1");
            EXPECT_EQ(window->windowTitle(),
                      podTitle ? QString(tool.podTitle).arg(scene.podNumber) : QString(tool.demoTitle))
                << where.toStdString();
            // In demo mode the tool's work makes no pod call.
            for (const auto &pod : pods)
                pod->clearRequestLog();
            exercise(*window);
            // Pod 0 must have been called unless in demo mode, and later pods must never be
            // called. For the frequency counter with a pod, pod 0 is skipped, because its capture
            // calls the pod by itself.
            const bool capturing = std::string(tool.name) == "frequency" && !scene.demo;
            for (size_t k = capturing ? 1 : 0; k < pods.size(); ++k)
                EXPECT_EQ(pods[k]->requestLog().empty(), k > 0 || scene.demo) << where.toStdString() << ", pod " << k;
            window->close();
            // ClosePod releases the opened pod, so the next install starts with no pod open.
            ClosePod();
        }
    }
    podsim::setCaptureModel({});
}

TEST_F(Skeleton, DrivingToolsWarnBeforeTheirWindowAndAnyPodCall)
{
    const struct {
        std::function<std::unique_ptr<ToolWindow>(quelb::toolkit::Services &)> make;
        QString textName, titleName;
    } tools[] = {
        {[](auto &s) { return std::make_unique<RemoteController>(s); }, "Quelb QV Remote Controller",
         "Quelb Remote Controller"},
        {[](auto &s) { return std::make_unique<PwmController>(s); }, "Quelb PWM Controller",
         "Quelb PWM Controller"},
    };
    for (const auto &tool : tools) {
        sim = podsim::install();
        const auto pod = plug(1);
        auto window = tool.make(services);
        window->ProgramFolder = programFolder();
        bool shownFirst = false;
        // Runs when the warning box appears. It records whether the window was still hidden and no
        // pod request had been made yet.
        services.onMessageBox = [&] { shownFirst = !window->isVisible() && pod->requestLog().empty(); };
        MainWithWarning(services, *window, tool.textName, tool.titleName);
        // The hook is cleared, so later message boxes do not call into this loop's window after it
        // closes.
        services.onMessageBox = nullptr;
        EXPECT_TRUE(shownFirst) << tool.textName.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(pod->requestLog().empty());
        ASSERT_FALSE(services.messages.isEmpty());
        // The text name goes into the warning's body, and the title name goes into its title with
        // " Warning!" added.
        EXPECT_EQ(services.messages.last(),
                  "WARNING:  The " + tool.textName +
                      " actively drives Pod signals 0 through 7.  Make sure that these pod test leads are either "
                      "unconnected or connected to signals that are not also driving.  Connecting these signals "
                      "to other active signals can cause damage to your circuit under test as well as the Quelb "
                      "test pod.  Dorq is not liable for such damage.");
        EXPECT_EQ(services.messageTitles.last(), tool.titleName + " Warning!");
        EXPECT_EQ(services.messageIcons.back(), MessageIcon::Critical);
        window->close();
        ClosePod();
    }
}

TEST_F(Skeleton, ManualBesideTheProgramOrByItsBareName)
{
    RemoteController remote(services);
    PwmController pwm(services);
    FrequencyCounter counter(services);
    remote.Topics->trigger();
    pwm.Topics->trigger();
    counter.Topics->trigger();
    const QString beside = QCoreApplication::applicationDirPath() + "/qvmanual.pdf";
    // The remote controller and the counter open the manual beside the application. The PWM tool
    // opens it by its bare name, which is expected here under directory().
    EXPECT_EQ(services.openedDocuments, QStringList({beside, directory() + "/qvmanual.pdf", beside}));
    EXPECT_EQ(counter.Topics->text(), "&Frequency Counter Helpl");
}

TEST_F(Skeleton, NamesOfDrivenLinesAreRenamedByAClick)
{
    RemoteController remote(services);
    PwmController pwm(services);
    // Answers are used in order: the first rename gets text with markup, and the second gets an
    // empty answer.
    services.inputAnswers = {"clock <b>", ""};
    click(remote.Label1[2]);
    click(pwm.Label1[7]); // cancelled: an empty name
    EXPECT_EQ(remote.Label1[2]->text(), "clock <b>");
    // The plain text format makes the label show the angle brackets instead of treating them as
    // markup.
    EXPECT_EQ(remote.Label1[2]->textFormat(), Qt::PlainText);
    EXPECT_EQ(pwm.Label1[7]->text(), "");
    EXPECT_EQ(services.inputPrompts, QStringList(2, "Enter the new name for this signal"));
}

TEST_F(Skeleton, PrintCurrentWindowPrintsThePictureThenRefreshes)
{
    RemoteController remote(services);
    PwmController pwm(services);
    FrequencyCounter counter(services);
    remote.Load();
    pwm.Load();
    counter.Load();
    // The counter's timer is stopped so that no measurement changes its title. The title can then
    // change only through the refresh after printing.
    counter.Timer1->stop();
    // These edits are undone by the refresh that follows each print.
    remote.now[3]->setText("?");
    pwm.setWindowTitle("?");
    ASSERT_EQ(counter.windowTitle(), "Quelb QV Frequency Counter");
    remote.PrintCurrent->trigger();
    pwm.PrintCurrent->trigger();
    counter.PrintCurrent->trigger();
    ASSERT_EQ(services.printJobs.size(), 3);
    for (const QString &job : services.printJobs)
        EXPECT_GT(QFile(job).size(), 1000) << job.toStdString();
    EXPECT_EQ(remote.now[3]->text(), "0");
    EXPECT_EQ(pwm.windowTitle(), "Quelb PWM Controller - by Dorq - DEMO MODE (simulated data)");
    EXPECT_EQ(counter.windowTitle(), "Quelb QV Frequency Counter - by Dorq - DEMO MODE (simulated data)");
    EXPECT_TRUE(services.messages.isEmpty());

    services.hasPrinter = false;
    remote.now[3]->setText("?");
    remote.PrintCurrent->trigger();
    // Without a printer, one message is shown, yet the refresh still runs.
    EXPECT_EQ(services.messages, QStringList{"There was a problem printing to your printer."});
    EXPECT_EQ(remote.now[3]->text(), "0") << "refreshed all the same";
    counter.close();
}

TEST_F(Skeleton, ExitEndsAtOnceAndLeavesTheOutputsDriven)
{
    const auto pod = plug(1);
    RemoteController remote(services);
    remote.Load();
    remote.Command1[2]->click();
    const size_t steps = pod->outputs().size();
    // Exit asks the services to end once and sends nothing more. The pod keeps signal 2 (0b100)
    // high, with all lines driven.
    remote.Exit->trigger();
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_EQ(pod->outputs().size(), steps);
    EXPECT_EQ(pod->outputs().back().levels, 0b100);
    EXPECT_EQ(pod->outputs().back().driveMask, 0xFF);
}

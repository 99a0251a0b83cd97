/*
 * Checks that ProgramStart names the application, keeps the services it is given, and builds a
 * help window with the installed caption, version and video. It also checks that the pause and the
 * load both run while the splash is up, and that the main window shows only after the splash has
 * gone. The fixture records the application's names before each test and restores them afterwards,
 * since those names are global to the whole test program.
 */
#include "helpscreen.h"
#include "programstart.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>

using namespace quelb::programwindows;
using quelb::toolkit::ScriptedServices;

namespace {

// The application's names belong to the whole test program: each test gives
// back the ones it found.
class ProgramStartTest : public quelb::toolkit::WindowTest {
protected:
    void TearDown() override
    {
        QApplication::setApplicationName(name_);
        QApplication::setApplicationDisplayName(displayName_);
        QApplication::setApplicationVersion(version_);
        WindowTest::TearDown();
    }

private:
    // These initialisers run when the fixture is built, before the test body renames the
    // application, so they hold the names to restore.
    const QString name_ = QApplication::applicationName();
    const QString displayName_ = QApplication::applicationDisplayName();
    const QString version_ = QApplication::applicationVersion();
};

// Looks among all top-level widgets for a splash that is currently visible.
bool splashShown()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<frmSplash *>(window) != nullptr && window->isVisible())
            return true;
    return false;
}

} // namespace

TEST_F(ProgramStartTest, NamesTheApplicationAndGivesTheHelpWindowItsCaptionVideoAndVersion)
{
    auto scripted = std::make_unique<ScriptedServices>();
    // A reference is kept before ownership moves, so the test can compare identities and later
    // read the documents the services recorded.
    ScriptedServices &given = *scripted;
    const ProgramStart start({"quelbqvsg", "Quelb QV Signal Generator", "1.14.2"}, std::move(scripted));
    EXPECT_EQ(QApplication::applicationName(), "quelbqvsg");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Quelb QV Signal Generator");
    EXPECT_EQ(QApplication::applicationVersion(), "1.14.2");
    EXPECT_EQ(&start.services(), &given);

    QWidget owner;
    quelb::toolkit::ModelessWindow help;
    start.InstallHelp(help, "Quelb QV Signal Generator", "qvsg.wmv", &owner);
    help.show();
    // help.window() is the widget the installed factory made when show was called.
    auto *screen = qobject_cast<HelpScreen *>(help.window());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->parentWidget(), &owner);
    EXPECT_EQ(screen->windowTitle(), "Quelb QV Signal Generator");
    EXPECT_EQ(screen->VersionTag->text(), "1.14.2");
    screen->Command2->click();
    EXPECT_EQ(given.openedDocuments,
              QStringList{QDir(QApplication::applicationDirPath()).filePath("qvsg.wmv")});
}

TEST_F(ProgramStartTest, MainWindowLoadsBehindTheSplashAfterThePauseAndShowsOnceItIsGone)
{
    const ProgramStart start({"quelbqvdvm", "Quelb QV Digital Voltmeter", "1.14.2"},
                             std::make_unique<ScriptedServices>());
    QWidget main;
    QStringList steps;
    start.LoadMainWindow(
        {{"Quelb QV", 36}, {"Mixed Signal", 24}}, main,
        [&] { steps << (splashShown() && !main.isVisible() ? "load behind splash" : "load"); },
        [&] { steps << (splashShown() ? "pause behind splash" : "pause"); });
    // The pause runs before the load, and both see the splash; the load also sees the main window
    // still hidden.
    EXPECT_EQ(steps, QStringList({"pause behind splash", "load behind splash"}));
    EXPECT_FALSE(splashShown());
    EXPECT_TRUE(main.isVisible());
}

/*
 * Checks the splash and help windows on their own. The splash must be visible and painted while
 * the main window loads, run the pause before the load and be hidden afterwards. The help window
 * must open the manual and the video from the program's folder, and Close must only hide it.
 */
#include "frmsplash.h"
#include "helpscreen.h"
#include "windowtest.h"

#include <QCoreApplication>
#include <QDir>

using namespace quelb::programwindows;
using quelb::toolkit::WindowTest;

using SplashAndHelp = WindowTest;

TEST_F(SplashAndHelp, SplashIsPaintedBeforeTheMainWindowLoadsAndGoneAfter)
{
    frmSplash splash({{"Quelb QV", 36}, {"Logic Analyzer", 20.25}});
    QWidget main;
    bool shownWhileLoading = false, paintedWhileLoading = false, pausedBeforeLoading = false;
    splash.Load(
        [&]() -> QWidget * {
            shownWhileLoading = splash.isVisible();
            paintedWhileLoading = splash.painted();
            return &main;
        },
        [&] { pausedBeforeLoading = splash.isVisible() && !shownWhileLoading; });
    EXPECT_TRUE(shownWhileLoading);
    EXPECT_TRUE(paintedWhileLoading);
    EXPECT_TRUE(pausedBeforeLoading);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(main.isVisible());
}

TEST_F(SplashAndHelp, HelpOpensTheManualAndTheVideoBesideTheProgram)
{
    HelpScreen help(services, "Quelb QV Logic Analyzer Help", "qvlogic.wmv", QVersionNumber(1, 14), nullptr);
    EXPECT_EQ(help.windowTitle(), "Quelb QV Logic Analyzer Help");
    EXPECT_EQ(help.VersionTag->text(), "1.14.0");

    help.Command1->click();
    help.Command2->click();
    const QDir programFolder(QCoreApplication::applicationDirPath());
    EXPECT_EQ(services.openedDocuments,
              QStringList({programFolder.filePath("qvmanual.pdf"), programFolder.filePath("qvlogic.wmv")}));

    help.show();
    help.Command6->click();
    EXPECT_FALSE(help.isVisible());
    // Shown again after Close, the same widgets still hold the version.
    help.show();
    EXPECT_EQ(help.VersionTag->text(), "1.14.0");
}

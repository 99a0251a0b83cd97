/*
 * The first SetUp creates one QApplication for the whole test program. Each SetUp then moves into
 * the test's temporary directory and points user settings of both formats there, and TearDown
 * returns to the directory it left.
 */
#include "windowtest.h"

#include "fonts.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

namespace quelb::toolkit {

namespace {
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "windowtest";
    // These are static because QApplication keeps argc and argv for its whole life.
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    ChooseFonts();
}
} // namespace

void WindowTest::SetUp()
{
    ensureApplication();
    ASSERT_TRUE(directory_.isValid());
    previousDirectory_ = QDir::currentPath();
    QDir::setCurrent(directory_.path());
    const QString settings = directory_.filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
}

void WindowTest::TearDown()
{
    QDir::setCurrent(previousDirectory_);
}

} // namespace quelb::toolkit

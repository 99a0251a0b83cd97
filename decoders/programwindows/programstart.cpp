/*
 * Names the application from the given names and keeps the services, using the desktop's when none
 * are given. The parsed version goes to help windows made on demand, and a splash is wrapped
 * around the main window's load.
 */
#include "programstart.h"

#include "helpscreen.h"

#include <QApplication>

namespace quelb::programwindows {

ProgramStart::ProgramStart(const Names &names, std::unique_ptr<toolkit::Services> services)
    : services_(std::move(services)), version_(QVersionNumber::fromString(names.version))
{
    QApplication::setApplicationName(names.program);
    QApplication::setApplicationDisplayName(names.display);
    QApplication::setApplicationVersion(names.version);
    if (!services_)
        services_ = toolkit::makeQtServices();
}

void ProgramStart::InstallHelp(toolkit::ModelessWindow &help, const QString &caption, const QString &videoName,
                               QWidget *owner) const
{
    // The factory captures this, so ProgramStart must outlive every help window it makes; the
    // caption, video name and owner are copies.
    help.setFactory([this, caption, videoName, owner]() -> QWidget * {
        return new HelpScreen(*services_, caption, videoName, version_, owner);
    });
}

void ProgramStart::LoadMainWindow(const std::vector<frmSplash::Title> &titles, QWidget &mainWindow,
                                  const std::function<void()> &load, const std::function<void()> &pause) const
{
    // The splash lives only for this call, and Load returns once the main window has been shown.
    frmSplash splash(titles);
    splash.Load(
        [&load, &mainWindow]() -> QWidget * {
            load();
            return &mainWindow;
        },
        pause);
}

} // namespace quelb::programwindows

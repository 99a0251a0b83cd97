#pragma once
// ProgramStart: the start the windowed instrument programs share: their names
// on the application, the desktop's services, the help window of the main
// window and the splash that stays up while the main window loads.
#include "frmsplash.h"
#include "modelesswindow.h"
#include "services.h"

#include <QString>
#include <QVersionNumber>
#include <functional>
#include <memory>
#include <vector>

namespace quelb::programwindows {

class ProgramStart {
public:
    struct Names {
        QString program;   // the application's name, e.g. "quelbqvla"
        QString display;   // the name the desktop shows, e.g. "Quelb QV Logic Analyzer"
        QString version;   // the build's version, e.g. "1.14.0"
    };
    // Names the running application (it must exist), then makes the
    // desktop's services unless some are given.
    explicit ProgramStart(const Names &names, std::unique_ptr<toolkit::Services> services = nullptr);

    toolkit::Services &services() const { return *services_; }

    // Gives the main window's help entry its window: this caption, the
    // program's tutorial video (beside the program) and the program's version.
    void InstallHelp(toolkit::ModelessWindow &help, const QString &caption, const QString &videoName,
                     QWidget *owner) const;

    // Shows the splash with these titles while load readies the main window
    // (after pause, for a program that keeps its splash up a while), then
    // shows the main window.
    void LoadMainWindow(const std::vector<frmSplash::Title> &titles, QWidget &mainWindow,
                        const std::function<void()> &load, const std::function<void()> &pause = {}) const;

private:
    std::unique_ptr<toolkit::Services> services_;
    QVersionNumber version_;
};

} // namespace quelb::programwindows

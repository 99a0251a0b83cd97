#pragma once
// HelpScreen: opens the user manual and the program's tutorial video with the
// desktop's viewers, and shows the program's version. Close only hides it.
#include "services.h"

#include <QLabel>
#include <QPushButton>
#include <QVersionNumber>
#include <QWidget>

namespace quelb::programwindows {

class HelpScreen : public QWidget {
    Q_OBJECT
public:
    // videoName: the program's tutorial, e.g. "qvlogic.wmv", beside the program.
    HelpScreen(toolkit::Services &services, const QString &caption, const QString &videoName,
               const QVersionNumber &version, QWidget *owner);

    QPushButton *Command1, *Command2, *Command6;
    QLabel *Label2, *VersionTag;

private:
    toolkit::Services &services_;
};

} // namespace quelb::programwindows

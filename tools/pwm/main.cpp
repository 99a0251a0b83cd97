/*
 * Runs the PWM controller: a Qt application whose services back a PwmController window, handed
 * with two title strings to MainWithWarning before the event loop runs.
 */
#include "pwmcontroller.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("quelbqvpwm"));
    auto services = quelb::toolkit::makeQtServices();
    quelb::tools::PwmController window(*services);
    quelb::tools::MainWithWarning(*services, window, QStringLiteral("Quelb PWM Controller"),
                                  QStringLiteral("Quelb PWM Controller"));
    return app.exec();
}

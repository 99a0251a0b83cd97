/*
 * Builds the application, its Qt services and the generator window, passes the window to
 * ShowMainForm, then runs the event loop.
 */
#include "frequencygenerator.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("quelbqvfg"));
    auto services = quelb::toolkit::makeQtServices();
    quelb::tools::FrequencyGenerator window(*services);
    quelb::tools::ShowMainForm(window);
    return app.exec();
}

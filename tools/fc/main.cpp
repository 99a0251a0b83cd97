/*
 * Builds the application, its Qt services and the counter window, hands the window to
 * FrequencyCounterMain, then runs the event loop.
 */
#include "frequencycounter.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("quelbqvfc"));
    auto services = quelb::toolkit::makeQtServices();
    quelb::tools::FrequencyCounter window(*services);
    quelb::tools::FrequencyCounterMain(window);
    return app.exec();
}

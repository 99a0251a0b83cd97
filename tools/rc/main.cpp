/*
 * Runs the remote controller: a Qt application whose services back a RemoteController window,
 * handed with two title strings to MainWithWarning before the event loop runs.
 */
#include "remotecontroller.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("quelbqvrc"));
    auto services = quelb::toolkit::makeQtServices();
    quelb::tools::RemoteController window(*services);
    quelb::tools::MainWithWarning(*services, window, QStringLiteral("Quelb QV Remote Controller"),
                                  QStringLiteral("Quelb Remote Controller"));
    return app.exec();
}

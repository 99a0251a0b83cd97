#include "pulsecounter.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("quelbqvpc"));
    auto services = quelb::toolkit::makeQtServices();
    quelb::tools::PulseCounter window(*services);
    quelb::tools::ShowMainForm(window);
    return app.exec();
}

// quelbqvdl: the data logger. Main shows the main window without waiting;
// its load runs the start-up.
#include "mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelbqvdl"));
    const auto services = quelb::toolkit::makeQtServices();
    quelb::logger::MainForm form(*services);
    form.show();
    form.Load();
    return application.exec();
}

// quelbqvsg: the signal generator. The splash stays up while the main window
// loads (pod search, speed test, buffer), then the main window runs.
#include "programstart.h"
#include "sgform.h"
#include "sgmodule.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const quelb::programwindows::ProgramStart start(
        {QStringLiteral("quelbqvsg"), QStringLiteral("Quelb QV Signal Generator"), QStringLiteral(QUELB_VERSION)});
    quelb::siggen::SGModule module(start.services());
    quelb::siggen::SGForm form(module);
    start.InstallHelp(*form.HelpScreen, QStringLiteral("Quelb QV Signal Generator"), QStringLiteral("qvsg.wmv"),
                      &form);
    start.LoadMainWindow({{QStringLiteral("Quelb QV"), 36}, {QStringLiteral("Signal Generator"), 20.25}}, form,
                         [&form] { form.Load(); });
    return QApplication::exec();
}

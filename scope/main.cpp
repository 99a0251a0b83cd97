// quelbqvscope: the oscilloscope. The splash stays up while the main window
// loads (pod search, speed test, buffers, calibration); the window then runs
// repeated captures.
#include "programstart.h"
#include "scopeform.h"
#include "scopemodule.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const quelb::programwindows::ProgramStart start(
        {QStringLiteral("quelbqvscope"), QStringLiteral("Quelb QV Oscilloscope"), QStringLiteral(QUELB_VERSION)});
    quelb::scope::ScopeModule module(start.services());
    quelb::scope::ScopeForm form(module);
    start.InstallHelp(*form.HelpScreen, QStringLiteral("Quelb QV Oscilloscope"), QStringLiteral("qvscope.wmv"), &form);
    start.LoadMainWindow({{QStringLiteral("Quelb QV"), 27.75}, {QStringLiteral("Oscilloscope"), 18.0}}, form,
                         [&form] { form.Load(); });
    return QApplication::exec();
}

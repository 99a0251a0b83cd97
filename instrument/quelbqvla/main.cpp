// quelbqvla: the logic analyzer. The splash stays up while the main window
// loads (pod search, speed test, buffer), then the main window runs.
#include "decoderwindows.h"
#include "form1.h"
#include "programstart.h"
#include "wjmodule.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const quelb::programwindows::ProgramStart start(
        {QStringLiteral("quelbqvla"), QStringLiteral("Quelb QV Logic Analyzer"), QStringLiteral(QUELB_VERSION)});
    quelb::instrument::WJModule module(start.services(), QStringLiteral("quelbqvla"));
    quelb::instrument::Form1 form(module);
    start.InstallHelp(*form.HelpScreen, QStringLiteral("Quelb QV Logic Analyzer Help"), QStringLiteral("qvlogic.wmv"),
                      &form);
    quelb::decoders::installDecoderWindows(form, module);
    start.LoadMainWindow({{QStringLiteral("Quelb QV"), 36}, {QStringLiteral("Logic Analyzer"), 20.25}}, form,
                         [&form] { form.Load(); });
    return QApplication::exec();
}

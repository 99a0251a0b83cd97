// quelbqvmso: the mixed-signal oscilloscope. The splash stays up while the
// main window loads (pod search, speed test, buffers, calibration), then the
// main window runs.
#include "decoderwindows.h"
#include "msoform.h"
#include "msomodule.h"
#include "programstart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const quelb::programwindows::ProgramStart start({QStringLiteral("quelbqvmso"),
                                                     QStringLiteral("Quelb QV Mixed Signal Oscilloscope"),
                                                     QStringLiteral(QUELB_VERSION)});
    quelb::mso::MsoModule module(start.services());
    quelb::mso::MsoForm form(module);
    start.InstallHelp(*form.HelpScreen, QStringLiteral("Quelb YR Logic Analyzer Help"), QStringLiteral("qvmso.wmv"),
                      &form);
    quelb::decoders::installDecoderWindows(form, module, quelb::decoders::Edition::MixedSignal);
    start.LoadMainWindow({{QStringLiteral("Mixed Signal"), 24},
                          {QStringLiteral("Oscilloscope"), 24},
                          {QStringLiteral("Logic Analyzer"), 24}},
                         form, [&form] {
                             form.Load();
                             form.Timer2.start();   // the pod watch, from the end of the start-up on
                         });
    return QApplication::exec();
}

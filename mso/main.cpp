// quelbqvmso: the mixed-signal oscilloscope. The splash stays up while the
// main window loads (pod search, speed test, buffers, calibration), then the
// main window runs.
#include "decoderwindows.h"
#include "frmsplash.h"
#include "helpscreen.h"
#include "msoform.h"
#include "msomodule.h"
#include "services.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelbqvmso"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quelb QV Mixed Signal Oscilloscope"));
    QApplication::setApplicationVersion(QStringLiteral(QUELB_VERSION));

    const auto services = quelb::toolkit::makeQtServices();
    quelb::mso::MsoModule module(*services);
    quelb::mso::MsoForm form(module);
    form.HelpScreen->setFactory([&services, &form]() -> QWidget * {
        return new quelb::programwindows::HelpScreen(*services, QStringLiteral("Quelb YR Logic Analyzer Help"),
                                               QStringLiteral("qvmso.wmv"),
                                               QVersionNumber::fromString(QStringLiteral(QUELB_VERSION)), &form);
    });
    quelb::decoders::installDecoderWindows(form, module, quelb::decoders::Edition::MixedSignal);
    quelb::programwindows::frmSplash splash({{QStringLiteral("Mixed Signal"), 24},
                                       {QStringLiteral("Oscilloscope"), 24},
                                       {QStringLiteral("Logic Analyzer"), 24}});
    splash.Load([&form]() -> QWidget * {
        form.Load();
        form.Timer2.start();   // the pod watch, from the end of the start-up on
        return &form;
    });
    return QApplication::exec();
}

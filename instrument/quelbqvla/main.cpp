// quelbqvla: the logic analyzer. The splash stays up while the main window
// loads (pod search, speed test, buffer), then the main window runs.
#include "decoderwindows.h"
#include "form1.h"
#include "frmsplash.h"
#include "helpscreen.h"
#include "services.h"
#include "wjmodule.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelbqvla"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quelb QV Logic Analyzer"));
    QApplication::setApplicationVersion(QStringLiteral(QUELB_VERSION));

    const auto services = quelb::toolkit::makeQtServices();
    quelb::instrument::WJModule module(*services, QStringLiteral("quelbqvla"));
    quelb::instrument::Form1 form(module);
    form.HelpScreen->setFactory([&services, &form]() -> QWidget * {
        return new quelb::programwindows::HelpScreen(*services, QStringLiteral("Quelb QV Logic Analyzer Help"),
                                               QStringLiteral("qvlogic.wmv"),
                                               QVersionNumber::fromString(QStringLiteral(QUELB_VERSION)), &form);
    });
    quelb::decoders::installDecoderWindows(form, module);
    quelb::programwindows::frmSplash splash({{QStringLiteral("Quelb QV"), 36}, {QStringLiteral("Logic Analyzer"), 20.25}});
    splash.Load([&form]() -> QWidget * {
        form.Load();
        return &form;
    });
    return QApplication::exec();
}

// quelbqvscope: the oscilloscope. The splash stays up while the main window
// loads (pod search, speed test, buffers, calibration); the window then runs
// repeated captures.
#include "frmsplash.h"
#include "helpscreen.h"
#include "scopeform.h"
#include "scopemodule.h"
#include "services.h"

#include <QApplication>
#include <QVersionNumber>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelbqvscope"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quelb QV Oscilloscope"));
    QApplication::setApplicationVersion(QStringLiteral(QUELB_VERSION));

    const auto services = quelb::toolkit::makeQtServices();
    quelb::scope::ScopeModule module(*services);
    quelb::scope::ScopeForm form(module);
    form.HelpScreen->setFactory([&services, &form]() -> QWidget * {
        return new quelb::programwindows::HelpScreen(*services, QStringLiteral("Quelb QV Oscilloscope"),
                                               QStringLiteral("qvscope.wmv"),
                                               QVersionNumber::fromString(QStringLiteral(QUELB_VERSION)), &form);
    });
    quelb::programwindows::frmSplash splash({{QStringLiteral("Quelb QV"), 27.75}, {QStringLiteral("Oscilloscope"), 18.0}});
    splash.Load([&form]() -> QWidget * {
        form.Load();
        return &form;
    });
    return QApplication::exec();
}

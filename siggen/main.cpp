// quelbqvsg: the signal generator. The splash stays up while the main window
// loads (pod search, speed test, buffer), then the main window runs.
#include "frmsplash.h"
#include "helpscreen.h"
#include "services.h"
#include "sgform.h"
#include "sgmodule.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelbqvsg"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quelb QV Signal Generator"));
    QApplication::setApplicationVersion(QStringLiteral(QUELB_VERSION));

    const auto services = quelb::toolkit::makeQtServices();
    quelb::siggen::SGModule module(*services);
    quelb::siggen::SGForm form(module);
    form.HelpScreen->setFactory([&services, &form]() -> QWidget * {
        return new quelb::programwindows::HelpScreen(*services, QStringLiteral("Quelb QV Signal Generator"),
                                               QStringLiteral("qvsg.wmv"),
                                               QVersionNumber::fromString(QStringLiteral(QUELB_VERSION)), &form);
    });
    quelb::programwindows::frmSplash splash({{QStringLiteral("Quelb QV"), 36}, {QStringLiteral("Signal Generator"), 20.25}});
    splash.Load([&form]() -> QWidget * {
        form.Load();
        return &form;
    });
    return QApplication::exec();
}

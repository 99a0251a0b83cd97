// quelbqvdvm: the voltmeter. The splash stays up a second, then the main
// window loads (pod search, buffers, calibration) and the meter runs.
#include "dvmform.h"
#include "dvmmodule.h"
#include "frmsplash.h"
#include "services.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelbqvdvm"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quelb QV Digital Voltmeter"));
    QApplication::setApplicationVersion(QStringLiteral(QUELB_VERSION));

    const auto services = quelb::toolkit::makeQtServices();
    quelb::dvm::DvmModule module(*services);
    quelb::dvm::DvmForm form(module);
    quelb::programwindows::frmSplash splash({{QStringLiteral("Quelb QV"), 36},
                                       {QStringLiteral("Mixed Signal"), 24},
                                       {QStringLiteral("Oscilloscope"), 24},
                                       {QStringLiteral("Logic Analyzer"), 24}});
    splash.Load(
        [&form]() -> QWidget * {
            form.Load();
            return &form;
        },
        [&module] { module.Delay(1000); });
    return QApplication::exec();
}

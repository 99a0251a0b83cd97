// quelbqvdvm: the voltmeter. The splash stays up a second, then the main
// window loads (pod search, buffers, calibration) and the meter runs.
#include "dvmform.h"
#include "dvmmodule.h"
#include "programstart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const quelb::programwindows::ProgramStart start({QStringLiteral("quelbqvdvm"),
                                                     QStringLiteral("Quelb QV Digital Voltmeter"),
                                                     QStringLiteral(QUELB_VERSION)});
    quelb::dvm::DvmModule module(start.services());
    quelb::dvm::DvmForm form(module);
    start.LoadMainWindow({{QStringLiteral("Quelb QV"), 36},
                          {QStringLiteral("Mixed Signal"), 24},
                          {QStringLiteral("Oscilloscope"), 24},
                          {QStringLiteral("Logic Analyzer"), 24}},
                         form, [&form] { form.Load(); }, [&module] { module.Delay(1000); });
    return QApplication::exec();
}

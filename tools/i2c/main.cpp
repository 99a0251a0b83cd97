/*
 * Runs the I2C controller: a Qt application whose services back an I2CController window, shown
 * through ShowMainForm.
 */
#include "i2ccontroller.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("quelbqvI2C"));
    auto services = quelb::toolkit::makeQtServices();
    quelb::tools::I2CController window(*services);
    quelb::tools::ShowMainForm(window);
    return app.exec();
}

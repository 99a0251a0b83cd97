/*
 * Joins a file name to the program's directory and asks services to open it.
 */
#include "besideprogram.h"

#include <QCoreApplication>
#include <QDir>

namespace quelb::toolkit {

void OpenBesideProgram(Services &services, const QString &name)
{
    services.openDocument(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

} // namespace quelb::toolkit

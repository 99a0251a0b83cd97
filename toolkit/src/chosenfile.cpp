/*
 * Turns a Qt open mode into an OpenRegularFile purpose and hands the descriptor it returns to the
 * QFile.
 */
#include "chosenfile.h"

#include "safeopen.h"

#include <unistd.h>

namespace quelb::toolkit {

bool OpenChosenFile(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    // Append wins over WriteOnly, and ReadWrite carries the WriteOnly bit, so it counts as
    // Replace.
    const OpenFor purpose = mode.testFlag(QIODevice::Append)      ? OpenFor::Append
                            : mode.testFlag(QIODevice::WriteOnly) ? OpenFor::Replace
                                                                  : OpenFor::Read;
    const int fd = OpenRegularFile(QFile::encodeName(path).constData(), purpose, Links::Follow);
    if (fd < 0)
        return false;
    // AutoCloseHandle makes the QFile close fd; when open fails it is closed here instead.
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace quelb::toolkit

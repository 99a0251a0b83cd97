#pragma once
// A file the user named (in a file dialog or a text box), opened through the
// one safe open: a FIFO or device is refused at once, as an unreadable file,
// without being opened.
#include <QFile>
#include <QString>

namespace quelb::toolkit {

// Opens `file` on `path` for ReadOnly, WriteOnly (created or emptied) or
// Append (created when missing); false when refused or unopenable.
bool OpenChosenFile(QFile &file, const QString &path, QIODevice::OpenMode mode);

} // namespace quelb::toolkit

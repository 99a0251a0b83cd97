#pragma once
// The log-file procedures as the windows call them: the file dialog, the
// date forms of the platform, and the message boxes of the failures. The
// record text itself is logfile/.
#include "logfile.h"
#include "services.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>

class QWidget;

namespace quelb::logger {

// Names to create come from the save dialog, which confirms replacing a file;
// a log to read from the open dialog.
enum class LogNamePurpose { Create, Open };

// filterEntry 1 to 3 of "All Files", "Text Files", "Log Files" is selected.
// An empty text when cancelled.
QString AskLogFileName(toolkit::Services &services, QWidget *owner, int filterEntry, LogNamePurpose purpose);

// Starting a log: the name from the save dialog (`filterEntry` selected) into
// `path`, then `create`(path); a cancelled dialog or a failed creation beeps.
// True when the log was created. `path` keeps the name also when the
// creation failed.
bool AskAndCreateLog(toolkit::Services &services, QWidget *owner, int filterEntry, QString &path,
                     const std::function<bool(const QString &)> &create);

// The header text followed by today's long date, then the eight names; false
// after the "Could Not Create " message.
bool CreateLogFile(toolkit::Services &services, QWidget *owner, const QString &path, const QString &header,
                   const std::array<QString, 8> &names);

// One record at the present date-time; false after the "Could Not Write to " message.
bool AppendLogRecords(toolkit::Services &services, QWidget *owner, const QString &path, uint8_t byte, float ch1Raw,
                      float ch2Raw);

logfile::LocalTime ToLocalTime(const QDateTime &dateTime);
QDateTime FromLocalTime(logfile::LocalTime time);
// The platform's long time form, without a time zone.
QString LongTimeText(logfile::LocalTime time);
QString LongDateText(const QDate &date);
QString ShortDateText(const QDate &date);

} // namespace quelb::logger

/*
 * Sits between the windows and the log-file code. It asks for file names through the services
 * dialogs and turns QString names into UTF-8 text for the logfile functions. It reports any
 * failure text those functions return in a message box. It also converts between QDateTime and the
 * calendar time the records carry. An empty message from a logfile call means success, and every
 * wrapper turns that into true.
 */
#include "logfileprocs.h"

#include <QLocale>
#include <QStringList>

namespace quelb::logger {

// The filters are joined with ";;", the separator Qt's file dialogs split on. `filterEntry` counts
// from 1, and QStringList::value gives an empty text for any other entry, so then no filter is
// preselected.
QString AskLogFileName(toolkit::Services &services, QWidget *owner, int filterEntry, LogNamePurpose purpose)
{
    const QStringList filters{QStringLiteral("All Files (*.*)"), QStringLiteral("Text Files(*.txt)"),
                              QStringLiteral("Log Files (*.log)")};
    toolkit::FileDialogRequest request;
    request.filter = filters.join(QStringLiteral(";;"));
    request.selectedFilter = filters.value(filterEntry - 1);
    return purpose == LogNamePurpose::Create ? services.saveFileName(owner, request)
                                             : services.openFileName(owner, request);
}

bool AskAndCreateLog(toolkit::Services &services, QWidget *owner, int filterEntry, QString &path,
                     const std::function<bool(const QString &)> &create)
{
    // `path` is set before anything is checked, so the caller sees the chosen name even when the
    // creation fails.
    path = AskLogFileName(services, owner, filterEntry, LogNamePurpose::Create);
    // `create` is only called for a non-empty name, because || stops at a cancelled dialog; both
    // failures end the same way, with a beep.
    if (path.isEmpty() || !create(path)) {
        services.beep();
        return false;
    }
    return true;
}

bool CreateLogFile(toolkit::Services &services, QWidget *owner, const QString &path, const QString &header,
                   const std::array<QString, 8> &names)
{
    std::array<std::string, 8> texts;
    for (size_t n = 0; n < names.size(); ++n)
        texts[n] = names[n].toStdString();
    // The header runs straight into the long date with no separator added, so any gap has to be at
    // the end of `header`.
    const QString firstLine = header + LongDateText(services.localDateTime().date());
    const std::string message = logfile::CreateLogFile(path.toStdString(), firstLine.toStdString(), texts);
    if (message.empty())
        return true;
    services.messageBox(owner, QString::fromStdString(message));
    return false;
}

bool AppendLogRecords(toolkit::Services &services, QWidget *owner, const QString &path, uint8_t byte, float ch1Raw,
                      float ch2Raw)
{
    // One byte becomes a one-element span, so each call writes exactly one record stamped with the
    // current local time.
    const std::string message = logfile::AppendLogRecords(path.toStdString(), std::span(&byte, 1), ch1Raw, ch2Raw,
                                                          ToLocalTime(services.localDateTime()));
    if (message.empty())
        return true;
    services.messageBox(owner, QString::fromStdString(message));
    return false;
}

// Only whole seconds are carried over; milliseconds are dropped.
logfile::LocalTime ToLocalTime(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    return logfile::makeLocalTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

// floor, unlike a cast, rounds times before the epoch down to their own day, so `time - day` is
// never negative and hh_mm_ss splits it into the right clock time.
QDateTime FromLocalTime(logfile::LocalTime time)
{
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return QDateTime(QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                           static_cast<int>(static_cast<unsigned>(date.day()))),
                     QTime(static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                           static_cast<int>(clock.seconds().count())));
}

QString LongTimeText(logfile::LocalTime time)
{
    // The long form may name the time zone; a record's time carries none.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    // trimmed() removes the blank that removing the zone letter leaves at either end.
    return QLocale::system().toString(FromLocalTime(time).time(), format.trimmed());
}

QString LongDateText(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::LongFormat);
}

QString ShortDateText(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

} // namespace quelb::logger

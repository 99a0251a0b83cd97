/*
 * Keeps one program's settings through QSettings, under the organisation and the program name,
 * with every key placed in the Startup group. Numbers travel as text: numberText writes them and
 * numtext::val reads them back.
 */
#include "settingsstore.h"

#include "numbertext.h"
#include "numtext.h"

#include <QSettings>

namespace quelb::toolkit {

namespace {
const QString Organisation = QStringLiteral("quelb");
const QString Section = QStringLiteral("Startup/");
} // namespace

SettingsStore::SettingsStore(QString programName) : programName_(std::move(programName)) {}

QString SettingsStore::readText(const QString &key, const QString &defaultText) const
{
    const QSettings settings(Organisation, programName_);
    return settings.value(Section + key, defaultText).toString();
}

void SettingsStore::writeText(const QString &key, const QString &text)
{
    QSettings settings(Organisation, programName_);
    settings.setValue(Section + key, text);
    settings.sync();
}

double SettingsStore::readNumber(const QString &key, const QString &defaultText) const
{
    // The default is parsed like stored text. The tests show "12 fast" reading as 12 and "fast" as
    // 0.
    return numtext::val(readText(key, defaultText).toStdString());
}

void SettingsStore::writeNumber(const QString &key, double value)
{
    writeText(key, numberText(value));
}

} // namespace quelb::toolkit

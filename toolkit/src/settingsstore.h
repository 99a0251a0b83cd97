#pragma once
// The per-user settings of one program, section "Startup". Numbers are stored
// as decimal text with one blank before a value that is not negative and read
// back by their leading number, so hand-edited values read as they would be
// typed. Every write reaches the disk at once: programs end abruptly.
#include <QString>

namespace quelb::toolkit {

class SettingsStore {
public:
    explicit SettingsStore(QString programName);

    QString readText(const QString &key, const QString &defaultText) const;
    void writeText(const QString &key, const QString &text);

    // The leading number of the stored text (default when the key is absent).
    double readNumber(const QString &key, const QString &defaultText) const;
    void writeNumber(const QString &key, double value);

    const QString &programName() const { return programName_; }

private:
    QString programName_;
};

} // namespace quelb::toolkit

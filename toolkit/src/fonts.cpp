#include "fonts.h"

#include <QApplication>
#include <QFont>

namespace quelb::toolkit {

namespace {

struct FamilyChoice {
    const char *requested;
    const char *chosen;
};

constexpr FamilyChoice familyChoices[] = {
    {"Courier", "Liberation Mono"},
    {"Courier New", "Liberation Mono"},
    {"Monospace", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Sans Serif", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
};

} // namespace

QString ChosenFamily(const QString &requested)
{
    for (const FamilyChoice &choice : familyChoices)
        if (requested.compare(QLatin1String(choice.requested), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(choice.chosen);
    return requested;
}

void ChooseFonts()
{
    // A substitute is tried in place of a family the font database does
    // not hold itself, before the machine's own fallbacks; an earlier
    // substitute (the desktop's or a test's) would come first, so it goes.
    for (const FamilyChoice &choice : familyChoices) {
        QFont::removeSubstitutions(QString::fromLatin1(choice.requested));
        QFont::insertSubstitution(QString::fromLatin1(choice.requested), QString::fromLatin1(choice.chosen));
    }
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 9));
}

} // namespace quelb::toolkit

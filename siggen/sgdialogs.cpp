/*
 * Builds the Create Clock and Create Pulse dialogs from three layout helpers that place widgets in
 * twips, and turns their clicks into module calls. The clock dialog keeps one text entry whose
 * meaning switches between frequency and period. Toggling the mode options converts the shown
 * number and relabels the four unit options, and Create Clock turns whatever is shown into a
 * period in seconds before the module writes it. The pulse dialog passes its duration, unit and
 * level to the module, then flips the level option.
 */
#include "sgdialogs.h"

#include "colors.h"
#include "generatorrules.h"
#include "numbertext.h"
#include "numtext.h"
#include "sgmodule.h"
#include "waveformtools.h"

#include <QGroupBox>
#include <tuple>

namespace quelb::siggen {

using toolkit::numberText;
using toolkit::twipsRect;

namespace {

double entryNumber(const QLineEdit *box)
{
    return numtext::val(box->text().toStdString());
}

template <size_t N>
int checkedIndex(const std::array<toolkit::OptionButton *, N> &options)
{
    // Returns the index of the first checked option; when none is checked it returns NoUnit, which
    // callers pass on as the unit.
    for (size_t i = 0; i < N; ++i)
        if (options[i]->isChecked())
            return static_cast<int>(i);
    return NoUnit;
}

// A frame at the top of a dialog with two options side by side, the first selected.
std::pair<toolkit::OptionButton *, toolkit::OptionButton *> twoOptions(QWidget *dialog, const QString &caption,
                                                                       const QString &first, const QString &second)
{
    auto *box = new QGroupBox(caption, dialog);
    box->setGeometry(twipsRect(120, 120, 3495, 615));
    auto *a = new toolkit::OptionButton(first, box);
    a->setGeometry(twipsRect(120, 240, 1455, 255));
    // The first option is checked before either constructor connects its toggled handlers, so
    // building a dialog runs no conversion.
    a->setChecked(true);
    auto *b = new toolkit::OptionButton(second, box);
    b->setGeometry(twipsRect(1800, 240, 1455, 255));
    return {a, b};
}

// A frame below it with the number's text box over four unit options, the first selected.
QLineEdit *numberWithUnits(QWidget *dialog, const QString &caption, const std::array<const char *, 4> &units,
                           std::array<toolkit::OptionButton *, 4> &options)
{
    auto *box = new QGroupBox(caption, dialog);
    box->setGeometry(twipsRect(120, 840, 3495, 1095));
    auto *text = new QLineEdit(box);
    text->setGeometry(twipsRect(120, 240, 3255, 315));
    // Each unit option sits 840 twips right of the previous one, so the fourth is at 120 + 3 × 840
    // = 2640.
    for (size_t i = 0; i < units.size(); ++i) {
        options[i] = new toolkit::OptionButton(QString::fromLatin1(units[i]), box);
        options[i]->setGeometry(twipsRect(120 + static_cast<int>(i) * 840, 720, 800, 255));
    }
    options[0]->setChecked(true);
    return text;
}

QPushButton *pushButton(QWidget *parent, const QString &text, QRect place)
{
    auto *button = new QPushButton(text, parent);
    button->setGeometry(place);
    return button;
}

} // namespace

Clocks::Clocks(SGModule &module) : module_(module)
{
    setWindowTitle(QStringLiteral("Create A Clock"));
    resize(twipsRect(0, 0, 3735, 2985).size());
    std::tie(Freq, Per) = twoOptions(this, QStringLiteral("Clock Frequency"), QStringLiteral("Frequency"),
                                     QStringLiteral("Period"));
    // The dialog starts in frequency mode, so only three units apply; Op[3] carries "s" but stays
    // hidden until PerClick shows it.
    entry = numberWithUnits(this, QStringLiteral("Clock Period"), {"Hz", "kHz", "MHz", "s"}, Op);
    Op[3]->hide();
    Invert = new QCheckBox(QStringLiteral("Invert Clock"), this);
    Invert->setGeometry(twipsRect(120, 2040, 3495, 255));
    Command1 = pushButton(this, QStringLiteral("Create Clock"), twipsRect(120, 2400, 1695, 375));
    Command2 = pushButton(this, QStringLiteral("Close"), twipsRect(1920, 2400, 1695, 375));

    connect(Command1, &QPushButton::clicked, this, [this] { Command1Click(); });
    // Close only hides the dialog, so the entry, the unit and the invert box keep their values for
    // the next showing.
    connect(Command2, &QPushButton::clicked, this, &QWidget::hide);
    // A conversion reads the entry in the mode being left: only a real change runs it.
    connect(Freq, &QRadioButton::toggled, this, [this](bool on) { if (on) FreqClick(); });
    connect(Per, &QRadioButton::toggled, this, [this](bool on) { if (on) PerClick(); });
}

int Clocks::selectedUnit() const
{
    return checkedIndex(Op);
}

void Clocks::showEntry(double value, int unit)
{
    // The unit indexes Op without a check, so a conversion must return it in 0..3.
    Op[static_cast<size_t>(unit)]->setChecked(true);
    entry->setText(numberText(value));
}

void Clocks::Command1Click()
{
    // Freq's state tells ClockPeriodSeconds whether the entry and unit are a frequency or a
    // period; either way one period in seconds reaches the module.
    const double period = ClockPeriodSeconds(Freq->isChecked(), entryNumber(entry), selectedUnit());
    module_.CreateClockOnSelection(period, Invert->isChecked());
}

void Clocks::FreqClick()
{
    // This runs after Freq becomes checked, but the entry and the checked unit still describe the
    // period just left, so they are read before the captions change.
    const EntryInUnit converted = PeriodToFrequency(entryNumber(entry), selectedUnit());
    const std::array<const char *, 3> captions = {"Hz", "kHz", "MHz"};
    for (size_t i = 0; i < captions.size(); ++i)
        Op[i]->setText(QString::fromLatin1(captions[i]));
    // Frequency mode has three units, so the fourth option is hidden before showEntry checks the
    // unit the conversion chose.
    Op[3]->hide();
    showEntry(converted.value, converted.unit);
}

void Clocks::PerClick()
{
    // This is the reverse of FreqClick: the frequency still shown is converted first, then all
    // four period units are shown.
    const EntryInUnit converted = FrequencyToPeriod(entryNumber(entry), selectedUnit());
    const std::array<const char *, 4> captions = {"ns", "us", "ms", "s"};
    for (size_t i = 0; i < captions.size(); ++i)
        Op[i]->setText(QString::fromLatin1(captions[i]));
    Op[3]->show();
    showEntry(converted.value, converted.unit);
}

Pulses::Pulses(SGModule &module) : module_(module)
{
    setWindowTitle(QStringLiteral("Form2"));
    resize(twipsRect(0, 0, 3735, 2625).size());
    std::tie(high, low) = twoOptions(this, QStringLiteral("Pulse Level"), QStringLiteral("High"), QStringLiteral("Low"));
    PulseWidth = numberWithUnits(this, QStringLiteral("Pulse Duration"), {"ns", "us", "ms", "s"}, Unit);
    Command1 = pushButton(this, QStringLiteral("Create Pulse"), twipsRect(120, 2040, 1695, 375));
    Command2 = pushButton(this, QStringLiteral("Close"), twipsRect(1920, 2040, 1695, 375));

    connect(Command1, &QPushButton::clicked, this, [this] { Command1Click(); });
    connect(Command2, &QPushButton::clicked, this, &QWidget::hide);
}

void Pulses::Command1Click()
{
    const double duration = entryNumber(PulseWidth);
    // The parsed number is written back, so the box shows the value the pulse was made with rather
    // than the raw text.
    PulseWidth->setText(numberText(duration));
    const bool level = high->isChecked();
    // The level is read before the call, and afterwards the other level option is checked, so the
    // next click makes a pulse of the opposite level.
    module_.CreatePulseAtSelection(duration, checkedIndex(Unit), level);
    (level ? low : high)->setChecked(true);
}

} // namespace quelb::siggen

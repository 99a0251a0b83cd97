/*
 * Builds the data logger's three fixed-size modal dialogs, each placed in twips and working on the
 * MainForm it is given. StartLogDialog copies the bit names to the main window as they are typed,
 * shows the sample interval as quarter-second ticks from an up-down, and on Start stores the ticks
 * in the engine and starts the session. SearchForm turns each bit's 0, 1 or Don't Care choice into
 * a pattern and a mask, searches the records from the start or from the centre sample, and moves
 * the view to the match. PrintDialog pairs each number box with an up-down and passes the clamped
 * start and stop samples to PrintLogRows.
 */
#include "dialogs.h"

#include "colors.h"
#include "mainform.h"
#include "numbertext.h"
#include "numtext.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <cmath>

namespace quelb::logger {
namespace {

using toolkit::twipsRect;

QFont arial12()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    return font;
}

// The label for bit n takes the background and text colours of signal n, so it matches that bit's
// colours elsewhere.
QLabel *signalLabel(int n, QWidget *parent, const QRect &place)
{
    auto *label = new QLabel(QStringLiteral(" Bit %1 Signal Name").arg(n), parent);
    label->setGeometry(place);
    label->setFont(arial12());
    toolkit::setBackColor(label, toolkit::SignalBackColor(n));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toolkit::SignalTextColor(n));
    label->setPalette(palette);
    return label;
}

// Width and height are given in twips and converted; the fixed size and the fixed-size hint keep
// the user from resizing the dialog.
void fixedDialog(QDialog *dialog, const QString &caption, int width, int height)
{
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(toolkit::twips(width), toolkit::twips(height));
    dialog->setModal(true);
}

QPushButton *button(const QString &text, QWidget *parent, const QRect &place)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(place);
    return b;
}

} // namespace

StartLogDialog::StartLogDialog(MainForm &form) : QDialog(&form), form_(form)
{
    fixedDialog(this, QStringLiteral("Start Logging Session"), 3900, 4800);
    // Eight bits, one row each, 360 twips apart starting at 360 twips.
    for (int n = 0; n < 8; ++n) {
        Label1[n] = signalLabel(n, this, twipsRect(240, 360 + 360 * n, 2055, 375));
        // Each box starts with the name already shown on the main window for that bit.
        BitName[n] = new QLineEdit(form.Label1[n]->text(), this);
        BitName[n]->setGeometry(twipsRect(2400, 360 + 360 * n, 1215, 375));
        BitName[n]->setFont(arial12());
        // Names change on the main window at once; Cancel keeps them.
        connect(BitName[n], &QLineEdit::textChanged, this,
                [this, n](const QString &text) { form_.Label1[n]->setText(text); });
    }
    Label2 = new QLabel(QStringLiteral("Sample Interval in seconds"), this);
    Label2->setGeometry(twipsRect(240, 3360, 2055, 615));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setWordWrap(true);
    Label2->setFont(arial12());
    SampleIntervalBox = new QLineEdit(this);
    SampleIntervalBox->setGeometry(twipsRect(2400, 3480, 975, 375));
    // Counts quarter-second ticks from 1 to 30000.
    UpDown1 = new toolkit::UpDown(1, 30000, this);
    UpDown1->setGeometry(twipsRect(3360, 3480, 240, 375));
    OKButton = button(QStringLiteral("Start Logging"), this, twipsRect(480, 4200, 1215, 375));
    CancelButton = button(QStringLiteral("Cancel"), this, twipsRect(2160, 4200, 1215, 375));

    connect(SampleIntervalBox, &QLineEdit::textChanged, this, [this] { IntervalChanged(); });
    // Each step of the up-down rewrites the box, which fires textChanged and so runs the range
    // check.
    UpDown1->onChange([this](int ticks) { ShowInterval(ticks); });
    UpDown1->setValue(form.engine.SampleIntervalTicks);
    // The box is filled once from the value just taken from the engine; with 4 ticks it shows 1
    // second.
    ShowInterval(UpDown1->value());
    connect(OKButton, &QPushButton::clicked, this, [this] { Accept(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void StartLogDialog::ShowInterval(int ticks)
{
    // One tick is a quarter second: 4 ticks give 1.0 and 1200 ticks give 300.
    SampleIntervalBox->setText(toolkit::numberText(ticks * 0.25));
}

void StartLogDialog::IntervalChanged()
{
    // The check runs on every change to the text, so each keystroke that leaves the value outside
    // 0.25 to 300 brings up the warning.
    const double seconds = numtext::val(SampleIntervalBox->text().toStdString());
    if (seconds < 0.25 || seconds > 300)
        form_.services.messageBox(
            this, QStringLiteral("The Sample Interval must be between 0.25 and 300.0 seconds in units of 0.25 seconds"),
            toolkit::MessageButtons::Ok, QStringLiteral("Invalid Sample Interval"));
}

void StartLogDialog::Accept()
{
    // The seconds are turned into ticks with half-even rounding: 0.375 s gives 1.5, which rounds
    // to 2, and 0.625 s gives 2.5, which also rounds to 2.
    const double ticks = numtext::roundHalfEven(numtext::val(SampleIntervalBox->text().toStdString()) / 0.25);
    // A tick count beyond 16 bits is refused with the interval's warning.
    if (!(ticks >= -32768 && ticks <= 32767)) {
        // The negated test also refuses a NaN. A tick count past 32767 means more than 300
        // seconds, so IntervalChanged does show its warning.
        IntervalChanged();
        return;
    }
    // Ticks are stored before the dialog closes and the session starts, so StartLogSession reads
    // the new interval; the menus and title are updated last.
    form_.engine.SampleIntervalTicks = static_cast<int16_t>(ticks);
    accept();
    form_.engine.StartLogSession();
    form_.UpdateMenusAndTitle();
}

SearchForm::SearchForm(MainForm &form) : QDialog(&form), form_(form)
{
    fixedDialog(this, QStringLiteral("Search For Pattern"), 5175, 5400);
    auto *title = new QLabel(QStringLiteral("Choose Pattern to Search For"), this);
    title->setGeometry(twipsRect(240, 0, 4455, 255));
    // Column heads over the three options of each row; Don't Care gets a wider label.
    const char *heads[3] = {"0", "1", "Don't Care"};
    for (int k = 0; k < 3; ++k) {
        auto *head = new QLabel(QString::fromLatin1(heads[k]), this);
        head->setGeometry(twipsRect(2520 + 600 * k, 300, k == 2 ? 1095 : 495, 255));
    }
    for (int n = 0; n < 8; ++n) {
        // Rows start at 600 twips, below the title and the column heads, and are 360 twips apart.
        const int top = 600 + 360 * n;
        Label1[n] = signalLabel(n, this, twipsRect(240, top, 2055, 375));
        Label1[n]->setText(form.Label1[n]->text());
        auto *frame = new QWidget(this);
        frame->setGeometry(twipsRect(2400, top, 2535, 375));
        // One group per row makes that row's three options exclusive without touching the other
        // rows.
        auto *group = new QButtonGroup(frame);
        Zero[n] = new QRadioButton(frame);
        One[n] = new QRadioButton(frame);
        DontCare[n] = new QRadioButton(frame);
        int left = 120;
        for (QRadioButton *option : {Zero[n], One[n], DontCare[n]}) {
            option->setGeometry(twipsRect(left, 60, 375, 255));
            group->addButton(option);
            left += 600;
        }
        // Every bit starts as Don't Care, so a search left at its defaults has an all-zero mask.
        DontCare[n]->setChecked(true);
    }
    // The two search-origin options get their own parent, so they exclude each other and not the
    // bit options.
    auto *origin = new QWidget(this);
    origin->setGeometry(twipsRect(240, 3600, 4695, 615));
    FromStart = new QRadioButton(QStringLiteral("Search from the beginning of Log"), origin);
    FromStart->setGeometry(twipsRect(0, 0, 4695, 255));
    FromHere = new QRadioButton(QStringLiteral("Search from the current sample"), origin);
    FromHere->setGeometry(twipsRect(0, 300, 4695, 255));
    FromHere->setChecked(true);
    OKButton = button(QStringLiteral("Search"), this, twipsRect(720, 4440, 1215, 375));
    CancelButton = button(QStringLiteral("Cancel"), this, twipsRect(2880, 4440, 1215, 375));
    connect(OKButton, &QPushButton::clicked, this, [this] { Search(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

uint8_t SearchForm::Pattern() const
{
    // Bit n is set only when One is chosen for that row: One on bits 0 and 3 gives 0x09.
    uint8_t pattern = 0;
    for (int n = 0; n < 8; ++n)
        if (One[n]->isChecked())
            pattern |= static_cast<uint8_t>(1 << n);
    return pattern;
}

uint8_t SearchForm::Mask() const
{
    // Bit n is set when that row's choice is 0 or 1; a 0 choice sets the mask bit and leaves the
    // pattern bit clear, so the search requires that bit to be zero.
    uint8_t mask = 0;
    for (int n = 0; n < 8; ++n)
        if (!DontCare[n]->isChecked())
            mask |= static_cast<uint8_t>(1 << n);
    return mask;
}

void SearchForm::Search()
{
    // The search starts at sample 0 or at the sample the view is centred on.
    const int16_t start = FromStart->isChecked() ? 0 : form_.view.CenterSample;
    const int16_t found = logfile::SearchLog(*form_.records, form_.view.LoggedSamples, start, Pattern(), Mask());
    // The dialog closes before any message, so the not-found box appears over the main form alone.
    accept();
    // SearchLog returns -1 when no sample matches.
    if (found == -1) {
        form_.services.messageBox(&form_, QStringLiteral("Search Pattern Not Found!"));
        return;
    }
    // The match becomes the view's centre, and the log is loaded and shown around it.
    form_.view.CenterSample = found;
    form_.LoadLogAndShow();
}

PrintDialog::PrintDialog(MainForm &form) : QDialog(&form), form_(form)
{
    fixedDialog(this, QStringLiteral("Print Log Data"), 3900, 2100);
    // The captions take the width up to their boxes, which hold five digits
    // and stand further right, so the whole caption shows.
    Label1 = new QLabel(QStringLiteral("Start Printing from Sample"), this);
    Label1->setGeometry(twipsRect(120, 480, 2640, 255));
    Label2 = new QLabel(QStringLiteral("Stop Printing at Sample"), this);
    Label2->setGeometry(twipsRect(120, 960, 2640, 255));
    StartValue = new QLineEdit(this);
    StartValue->setGeometry(twipsRect(2760, 360, 735, 405));
    StopValue = new QLineEdit(this);
    StopValue->setGeometry(twipsRect(2760, 840, 735, 405));
    // Both up-downs range over 0 to 65535.
    UpDown1 = new toolkit::UpDown(0, 65535, this);
    UpDown1->setGeometry(twipsRect(3480, 360, 240, 405));
    UpDown2 = new toolkit::UpDown(0, 65535, this);
    UpDown2->setGeometry(twipsRect(3480, 840, 240, 405));
    OKButton = button(QStringLiteral("Print"), this, twipsRect(600, 1440, 1215, 375));
    CancelButton = button(QStringLiteral("Cancel"), this, twipsRect(2040, 1440, 1215, 375));
    // Each up-down steps the number in the box beside it.
    const auto attach = [](toolkit::UpDown *upDown, QLineEdit *box) {
        upDown->onChange([box](int value) { box->setText(QString::number(value)); });
        upDown->readFrom([box] {
            // The box's text is clamped to -1 through 65536 before the cast to int, so the up-down
            // reads a number near its range even from an out-of-range entry.
            return static_cast<int>(std::clamp(numtext::val(box->text().toStdString()), -1.0, 65536.0));
        });
    };
    attach(UpDown1, StartValue);
    attach(UpDown2, StopValue);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // The dialog is hidden rather than closed with accept, and Cancel hides it in the same
        // way.
        hide();
        // The listing reads the arrays only within their records' range.
        const auto wholeNumber = [](const QLineEdit *box) {
            // Entries are rounded half-even and clamped to 0 through kMaxRecords: -3 gives 0 and
            // 12.5 gives 12.
            return static_cast<int>(std::clamp(numtext::roundHalfEven(numtext::val(box->text().toStdString())), 0.0,
                                               static_cast<double>(logfile::kMaxRecords)));
        };
        form_.PrintLogRows(wholeNumber(StartValue), wholeNumber(StopValue));
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::hide);
}

} // namespace quelb::logger

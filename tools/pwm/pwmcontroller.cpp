/*
 * Drives eight PWM duties. Each duty has a text box and a 0..255 scroll bar that update each
 * other, and every change sends all eight boxes' values, clamped to bytes, in one BulkOut. Load
 * downloads the "pwm.bix" firmware after opening the pod and falls back to demo mode, which sends
 * nothing, if the download fails. ResetOutputs then reaches SendPwmValues through ApplyOutputs.
 */
#include "pwmcontroller.h"

#include "colors.h"
#include "numtext.h"

#include <quelbpod/quelbpod.h>

#include <QGridLayout>
#include <algorithm>
#include <cmath>

namespace quelb::tools {

uint8_t PwmValueOf(const QString &text)
{
    // Rounding is half-even, so "2.5" gives 2, "300" gives 255 and "-4" gives 0. A NaN from val
    // gives 0.
    const double value = numtext::roundHalfEven(numtext::val(text.toStdString()));
    // Any box can hold a number outside a byte; the pod gets the nearest duty.
    if (std::isnan(value))
        return 0;
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

PwmController::PwmController(toolkit::Services &services)
    : DrivenOutputsWindow(services, QStringLiteral("Quelb PWM Controller"))
{
    QGridLayout *grid = StartOutputsGrid(
        QStringLiteral("Quelb QV PWM Controller"),
        Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint,
        QStringLiteral("       Quelb QV       PWM Controller"));
    QWidget *central = centralWidget();
    Label3 = PlainLabel(QStringLiteral("PWM Value "), central);
    Label2 = PlainLabel(QStringLiteral("(0=0V, 255=3.3V)"), central);
    grid->addWidget(Label3, 1, 2);
    grid->addWidget(Label2, 2, 2);

    for (int i = 0; i < 8; ++i) {
        auto *box = new QLineEdit(QStringLiteral("0"), central);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(toolkit::twips(735));
        if (i == 0)
            box->setMaxLength(3);
        // The bar's range matches the byte range, so any position can be sent unchanged.
        auto *bar = new QScrollBar(Qt::Horizontal, central);
        bar->setRange(0, 255);
        bar->setSingleStep(1);
        bar->setPageStep(32);
        bar->setMinimumWidth(toolkit::twips(3000));
        AddOutputRow(grid, i, 3 + i, box, bar);
        Text1.push_back(box);
        HScroll1.push_back(bar);
        // Change and Scroll: every new position; the end of a drag sends once more.
        connect(bar, &QScrollBar::valueChanged, this, [this, i] { scrollChanged(i); });
        connect(bar, &QScrollBar::sliderReleased, this, [this] { SendPwmValues(); });
        // A typed value inside 0..255 moves the bar. When the position actually changes,
        // scrollChanged rewrites the box as a whole number, so "12.6" becomes "13", and sends.
        connect(box, &QLineEdit::textChanged, this, [this, i] { textChanged(i); });
    }

    AddToolMenus({}, {}, QStringLiteral("&PWM Help"), ManualPlace::BareName);
}

void PwmController::Load()
{
    // With no pod opened, no download is tried.
    if (OpenFirstPod() && !DownloadProgramFirmware(QStringLiteral("pwm.bix")))
        DemoMode = true;
    ResetOutputs();
}

void PwmController::SendPwmValues()
{
    // In demo mode PwmValues keeps its last contents.
    if (DemoMode)
        return;
    // Every box is re-read, not only the one that changed, so the pod always gets all eight
    // duties.
    for (size_t k = 0; k < PwmValues.size(); ++k)
        PwmValues[k] = PwmValueOf(Text1[k]->text());
    BulkOut(1, 8, PwmValues.data());
}

void PwmController::scrollChanged(int i)
{
    Text1[static_cast<size_t>(i)]->setText(QString::number(HScroll1[static_cast<size_t>(i)]->value()));
    SendPwmValues();
}

void PwmController::textChanged(int i)
{
    const double value = numtext::val(Text1[static_cast<size_t>(i)]->text().toStdString());
    // Setting the position it already has raises nothing, so the pair never echoes.
    if (value >= 0 && value <= 255)
        HScroll1[static_cast<size_t>(i)]->setValue(static_cast<int>(numtext::roundHalfEven(value)));
}

} // namespace quelb::tools

/*
 * Paints the round indicator and the caption itself: the indicator is centred vertically, and the
 * caption wraps in the space to its right. hitButton makes the whole widget clickable.
 */
#include "optionbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace quelb::toolkit {

OptionButton::OptionButton(const QString &text, QWidget *parent) : QRadioButton(text, parent) {}

void OptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    // Moves the indicator to the vertical centre. For example, a height of 40 and an indicator 16
    // high with top 2 give a shift of 10, so its top lands at 12.
    option.rect = indicator.translated(0, (height() - indicator.height()) / 2 - indicator.top());
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, option);
    // right() is the indicator's last pixel, so the +1 starts the label gap just after it.
    const int textLeft = indicator.right() + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this) + 1;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRect(textLeft, 0, width() - textLeft, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

bool OptionButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

} // namespace quelb::toolkit

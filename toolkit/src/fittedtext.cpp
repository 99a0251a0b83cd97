/*
 * Fits text by search: point sizes are tried from the font's own downward in half-point steps
 * until the word-wrapped text fits, with six points as the floor. StatusLabel paints its frame,
 * then its text through drawFittedText, in black or white chosen from its back colour's luminance.
 * DropDownList measures every entry each time it opens and widens its popup to the widest, so
 * entries added later are covered too.
 */
#include "fittedtext.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace quelb::toolkit {

namespace {

constexpr double SmallestPointSize = 6.0, PointStep = 0.5;
constexpr int TextFlags = Qt::AlignCenter | Qt::TextWordWrap;

bool fits(const QFont &font, const QString &text, const QSize &area)
{
    // The bounding rectangle wraps at the area's width but can come out wider (a word too long to
    // break) or taller than the area.
    const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(0, 0), area), TextFlags, text);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

} // namespace

double fittingPointSize(const QFont &font, const QString &text, const QSize &area)
{
    QFont trial = font;
    // Example: a 9-point font tries 9, 8.5, … 6.5; the loop stops before 6, so 6 is returned
    // without being tried.
    for (double points = font.pointSizeF(); points > SmallestPointSize; points -= PointStep) {
        trial.setPointSizeF(points);
        if (fits(trial, text, area))
            return points;
    }
    return SmallestPointSize;
}

void drawFittedText(QPainter &painter, const QRect &area, const QFont &font, const QString &text)
{
    QFont fitted = font;
    fitted.setPointSizeF(fittingPointSize(font, text, area.size()));
    painter.setFont(fitted);
    painter.drawText(area, TextFlags, text);
}

QColor contrastingTextColor(const QColor &back)
{
    // Relative luminance; above about 0.18 black contrasts more than white
    // (so black stays on red, green and cyan, white goes on blue).
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // The sRGB transfer curve, turning a gamma-coded channel into linear light before the
        // weighted sum.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * linear(back.red()) + 0.7152 * linear(back.green()) + 0.0722 * linear(back.blue());
    return luminance > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

StatusLabel::StatusLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

void StatusLabel::paintEvent(QPaintEvent *)
{
    // The border is the frame's; the text is drawn here, fitted to what lies
    // inside it.
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(contrastingTextColor(palette().color(backgroundRole())));
    // One pixel is kept clear on each side inside the contents rectangle.
    drawFittedText(painter, contentsRect().adjusted(1, 0, -1, 0), font(), text());
}

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    view()->setTextElideMode(Qt::ElideNone);
}

int DropDownList::popupWidthForEntries() const
{
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    // The entry's own margins and the list's scroll bar and frame.
    const int margins = 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view()) + 8;
    return widest + margins + view()->verticalScrollBar()->sizeHint().width() + 2 * view()->frameWidth();
}

void DropDownList::showPopup()
{
    // Set before the base class lays out the popup, so the opened list already has the width.
    view()->setMinimumWidth(popupWidthForEntries());
    QComboBox::showPopup();
}

} // namespace quelb::toolkit

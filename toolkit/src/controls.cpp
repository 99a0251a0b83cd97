/*
 * Helpers that set a control from code and then run its click handler, plus placed labels and a
 * frame that paints its own caption. Signals are blocked while the state changes, so only the
 * explicit call here runs the handler, whether or not the value changed.
 */
#include "controls.h"

#include <QPainter>
#include <QSignalBlocker>

namespace quelb::toolkit {

QLabel *placedLabel(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *l = place(new QLabel(text, parent), left, top, width, height);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

void restoreSelection(QComboBox *list, int index)
{
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(index);
}

void selectAndRun(QComboBox *list, int index, const std::function<void()> &click)
{
    restoreSelection(list, index);
    // Checking that the list now shows index keeps a failed selection, such as an index past the
    // last entry, from running click.
    if (index >= 0 && list->currentIndex() == index)
        click();
}

Frame::Frame(const QString &caption, QWidget *parent) : QWidget(parent), caption_(caption) {}

void Frame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The border starts half a text line down, so the caption's middle sits on the top line.
    const int line = metrics.height() / 2;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(0, line, width() - 1, height() - line - 1);
    const QRect title(6, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
    // Filling the caption box with the window colour erases the border under the text.
    painter.fillRect(title, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(title, Qt::AlignCenter, caption_);
}

void checkAndRun(QAbstractButton *option, const std::function<void()> &click)
{
    {
        const QSignalBlocker blocker(option);
        option->setChecked(true);
    }
    click();
}

} // namespace quelb::toolkit

/*
 * Stacks two auto-repeating arrow buttons with no margins. Each click asks setValue for one more
 * or one less; setValue clamps to the range and calls the change handler only when the value
 * differs.
 */
#include "updown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quelb::toolkit {

UpDown::UpDown(int minimum, int maximum, QWidget *parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum)
{
    Up = new QToolButton(this);
    Up->setArrowType(Qt::UpArrow);
    Down = new QToolButton(this);
    Down->setArrowType(Qt::DownArrow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {Up, Down}) {
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    // Starting from current_ lets a typed number count: if the box beside reads 9 while value_ is
    // 5, Up gives 10.
    connect(Up, &QToolButton::clicked, this, [this] { setValue((current_ ? current_() : value_) + 1); });
    connect(Down, &QToolButton::clicked, this, [this] { setValue((current_ ? current_() : value_) - 1); });
}

void UpDown::setValue(int value)
{
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_)
        return;
    value_ = value;
    if (change_)
        change_(value_);
}

} // namespace quelb::toolkit

/*
 * Watches a button's mouse events: a press calls press once and starts a timer, each timeout calls
 * tick with the current step, and a release stops the timer. Each tick that returns true shortens
 * the interval by a quarter.
 */
#include "repeatscroller.h"

#include "numtext.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace quelb::toolkit {

RepeatScroller::RepeatScroller(QWidget *button, std::function<void()> press, std::function<bool(int)> tick,
                               int firstStep)
    : QObject(button), press_(std::move(press)), tick_(std::move(tick)), firstStep_(firstStep), step_(firstStep)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RepeatScroller::Tick);
    button->installEventFilter(this);
}

bool RepeatScroller::eventFilter(QObject *watched, QEvent *event)
{
    // Every mouse button repeats, not only the one a click would take.
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (widget != nullptr && widget->isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            Press();
        else if (event->type() == QEvent::MouseButtonRelease)
            Release();
    }
    // Every event is passed on, so the button still gets its own clicks.
    return QObject::eventFilter(watched, event);
}

void RepeatScroller::Press()
{
    press_();
    step_ = firstStep_;
    timer_.setInterval(FirstInterval);
    timer_.start();
}

void RepeatScroller::Tick()
{
    if (!tick_(step_))
        return;
    // From 40 ms this gives 30, 22, 16, 12, 9 and so on. Half-even rounding holds it at 2, since 2
    // × 0.75 = 1.5 rounds back to 2.
    const int interval = static_cast<int>(numtext::roundHalfEven(timer_.interval() * 0.75));
    timer_.setInterval(interval);
    if (interval <= 10)
        step_ = static_cast<int>(std::min<double>(numtext::roundHalfEven(step_ * 1.1), MaxStep));
}

void RepeatScroller::Release()
{
    timer_.stop();
}

} // namespace quelb::toolkit

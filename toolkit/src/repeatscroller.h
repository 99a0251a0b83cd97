#pragma once
// A button that repeats while held: the press acts once and starts a timer
// at 250 ms; each tick acts with the current step, then the interval shrinks
// by a quarter and, once it is 10 ms or less, the step grows by a tenth up to
// 65536. A press of any mouse button starts it, its release stops it. The
// scroll buttons of every capture window and the sample list use it.
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace quelb::toolkit {

class RepeatScroller : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstStep = 50;
    static constexpr int FirstInterval = 250;
    static constexpr int MaxStep = 65536;

    // press: the first move. tick(step): one repeated move; false when it
    // changed nothing, and then the interval and step stay as they are.
    // firstStep: the step of the first ticks (the sample list moves by 10).
    RepeatScroller(QWidget *button, std::function<void()> press, std::function<bool(int step)> tick,
                   int firstStep = FirstStep);

    void Press();
    void Tick();
    void Release();

    bool active() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }
    int step() const { return step_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> press_;
    std::function<bool(int)> tick_;
    QTimer timer_;
    int firstStep_;
    int step_;
};

} // namespace quelb::toolkit

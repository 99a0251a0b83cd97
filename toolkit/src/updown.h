#pragma once
// An up-down control: two arrow buttons that step a whole number by one within
// a range and report each change, attached to a text box beside it that shows
// the number in whatever form its owner chooses.
#include <QWidget>
#include <functional>

class QToolButton;

namespace quelb::toolkit {

class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(int minimum, int maximum, QWidget *parent);

    int value() const { return value_; }
    // Limits to the range; a new value runs the change handler, as a click does.
    void setValue(int value);
    void onChange(std::function<void(int)> handler) { change_ = std::move(handler); }
    // Where a step starts from when the text box beside it was edited.
    void readFrom(std::function<int()> current) { current_ = std::move(current); }

    QToolButton *Up, *Down;

private:
    int minimum_, maximum_, value_;
    std::function<void(int)> change_;
    std::function<int()> current_;
};

} // namespace quelb::toolkit

#pragma once
// Selecting from code runs the same Click handling as the user's choice; Qt
// emits nothing when the value does not change, so the handler is called here.
// User choices reach the same handlers through activated/clicked.
#include "colors.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <functional>
#include <vector>

namespace quelb::toolkit {

// Selects entry index of the list and runs click; index -1 clears the
// selection and runs nothing.
void selectAndRun(QComboBox *list, int index, const std::function<void()> &click);

// Puts a list back on an entry without running its Click.
void restoreSelection(QComboBox *list, int index);

// Checks the option button and runs click.
void checkAndRun(QAbstractButton *option, const std::function<void()> &click);

// Places a control at its design position and size in twips.
template <typename Widget>
Widget *place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsRect(left, top, width, height));
    return widget;
}

// A plain-text label at its design place, its text at the top left.
QLabel *placedLabel(QWidget *parent, const QString &text, int left, int top, int width, int height);

// A frame with its caption on the top border line, so controls placed near
// its top stay inside the border.
class Frame : public QWidget {
    Q_OBJECT
public:
    Frame(const QString &caption, QWidget *parent);
    QString caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption_;
};

// A control array: controls sharing one handler that receives the index.
template <typename Control>
class ControlArray {
public:
    void add(Control *control) { controls_.push_back(control); }
    Control *operator[](size_t index) const { return controls_.at(index); }
    size_t size() const { return controls_.size(); }
    auto begin() const { return controls_.begin(); }
    auto end() const { return controls_.end(); }

    // Calls handler(index) on each click of a member.
    void onClicked(const std::function<void(int)> &handler)
    {
        for (size_t i = 0; i < controls_.size(); ++i)
            QObject::connect(controls_[i], &QAbstractButton::clicked, controls_[i],
                             [handler, i] { handler(static_cast<int>(i)); });
    }

private:
    std::vector<Control *> controls_;
};

} // namespace quelb::toolkit

#pragma once
// What a person sees of a window, checked: every visible control lies wholly
// inside the window's visible area or wholly outside it, no two controls that
// take clicks or show text lie on each other (a control and the one it sits
// in excepted), every caption, option and list entry fits its control in the
// control's font, the labels of a scale each read on their own, and the
// window keeps its size while nothing happens.
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace quelb::toolkit {

// Two controls a window stacks on purpose, each named as the check names it
// (its class and text, e.g. `QPushButton "Run"`; a name matches any control
// whose description starts with it), with the reason.
struct StackedPair {
    QString first;
    QString second;
    QString reason;
};

// Labels a window sets close together on purpose, as the scale around a knob:
// the labels standing in the control named `within` (as the check names it),
// each measured as one line. The ink of any two keeps at least a blank of
// their font apart, more than the pixel or two between the letters of one
// label.
struct LabelScale {
    QString within;
};

// A control as the check names it: its class and text.
QString DescribeControl(const QWidget *control);

// One line per defect of the shown window's controls.
QStringList LayoutDefects(QWidget *window, const std::vector<StackedPair> &stacked = {},
                          const std::vector<LabelScale> &scales = {});

// Runs the event loop `turns` times with no input and reports a change of the
// window's size.
QStringList SizeDefects(QWidget *window, int turns);

} // namespace quelb::toolkit

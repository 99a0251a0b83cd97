#pragma once
// ListForm: the capture buffer as text, one row per sample from the shared
// view start, with a bar that stands for the whole buffer. Moving the list
// moves the main window's view, which shows it at its next redraw. The
// mixed-signal edition has its own caption, draws the O cursor in dark cyan
// and prints nothing.
#include "decoderwindow.h"
#include "picturebox.h"
#include "repeatscroller.h"

#include <QAction>
#include <QMainWindow>
#include <QPushButton>

namespace quelb::instrument {
class WJModule;
}

namespace quelb::decoders {

class ListForm : public QMainWindow {
    Q_OBJECT
public:
    ListForm(instrument::WJModule &module, QWidget *owner, Edition edition = Edition::LogicAnalyzer);

    toolkit::PictureBox *ListText, *ListOverview;
    QPushButton *Command3, *Command5, *Command6, *Command7, *Command1, *Command2, *Command4;
    toolkit::RepeatScroller *ScrollTimerLeft, *ScrollTimerRight;
    QAction *ListPrint;
    bool ListOverviewDragging = false;

    // Clamps the view start, then draws the bar and the rows.
    void FillSampleList();

private:
    void moveTo(int64_t sample);
    void overviewAt(double y);

    instrument::WJModule &module_;
    int cursorOColour_; // palette entry of the O cursor's marker and line
};

} // namespace quelb::decoders

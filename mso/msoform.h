#pragma once
// The mixed-signal oscilloscope's main window: the logic analyzer's window
// with the analog trace Wave(8) above the eight logic traces, its vertical
// controls, the two knobs, the measurements and the pod lamp. Controls keep
// their designer names; every event goes to the module.
#include "form1.h"
#include "msocapture.h"
#include "msodisplay.h"

#include <QScrollBar>
#include <QTimer>

namespace quelb::mso {

class MsoModule;

class MsoForm : public instrument::Form1 {
    Q_OBJECT
public:
    explicit MsoForm(MsoModule &module);
    ~MsoForm() override;

    void RedrawScreen() override;

    // Pod status frame: the lamp.
    toolkit::PictureBox *Light;
    QLabel *DemoOn;

    // The analog trace and its controls.
    MsoPictures Analog;
    QScrollBar *Ch1Offset, *VScroll1;
    QPushButton *Command15, *Command19;  // "CH1", "CH2"
    QLabel *SignalLabel8;
    QPushButton *Command11;              // Y cursors "Off"/"On"
    QPushButton *Command6, *Command10;   // "Y1", "Y2": centre on a Y cursor
    QToolButton *Trig32;                 // the analog edge trigger
    QPushButton *Command21;              // X cursors "Off"/"On"

    // Knobs: volts/division, seconds/division (inside its ring Picture4).
    toolkit::PictureBox *Picture1, *Picture3, *Picture4;

    QAction *MenuText;                   // File > "Exort To Text File"
    QAction *Gain;                       // Setup > "Calibrate"
    QPushButton *Command20;              // "Read EEPROM", below the visible area
    QTimer Timer2;                       // the pod watch

    MsoCaptureView &Mso() { return *view_; }

protected:
    void applySizeRules() override;
    // This program's Print button has no handler; File > Print prints.
    void PrintButtonClick() override {}
    // The window's width beside the traces, in twips.
    virtual int TraceMargin() const;

private:
    MsoModule &mso_;
    std::unique_ptr<MsoCaptureView> view_;
};

} // namespace quelb::mso

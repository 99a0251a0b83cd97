#pragma once
// The signal generator's main window: the logic analyzer's window, 480 twips
// lower under a toolbar row, with the frame "Generation Control" in place of
// the capture controls. Every event goes to the generator's module.
#include "form1.h"

#include <QCheckBox>
#include <QTimer>

namespace quelb::siggen {

class SGModule;

class SGForm : public instrument::Form1 {
    Q_OBJECT
public:
    explicit SGForm(SGModule &module);

    // Generation Control
    QPushButton *Command1;                          // "Generate" / "Stop"
    toolkit::PictureBox *Progress;
    QCheckBox *TLoop;
    QLabel *Label1;
    toolkit::ControlArray<QToolButton> TrigSetting; // one button: the start condition
    toolkit::OptionButton *CLKRise, *CLKFall;
    QTimer Timer1;

    // Toolbar row
    QToolButton *Command19;   // Open
    QToolButton *Command21;   // Save
    QToolButton *Command28;   // Print
    QToolButton *Command22;   // the Zoom-and-Scroll tool
    QLabel *Label11;          // "Edit Control"
    QToolButton *Command15;   // New
    QToolButton *Command23;   // the Select tool
    QToolButton *Command24;   // Set Selection High
    QToolButton *Command25;   // Set Selection Low
    QToolButton *Command26;   // Create Clock
    QToolButton *Command27;   // Create Pulse
    QToolButton *Command29;   // Copy Selection
    QToolButton *Command30;   // Undo
    QToolButton *Command31;   // Paste at Selection
    QToolButton *Command32;   // Select Entire Wave

    // File: New; the "Edit Waveform" menu
    QAction *MenuNew;
    QAction *MenuSetHigh, *MenuSetLow, *MenuClock, *MenuPulses, *MenuCopy, *MenuPaste, *MenuSelectThis, *MenuUndo;
};

} // namespace quelb::siggen

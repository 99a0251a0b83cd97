#pragma once
// The oscilloscope's main window: the mixed-signal window with the run
// controls of the repeated acquisition (Stop/Run, Single, the Auto and
// Normal trigger modes, Auto Setup), the display options (Persist, Clear,
// Wide, Vectors) and the timers of the cycle. The capture run of the
// mixed-signal window is not used: the hidden Command1 starts the cycle's own.
#include "msoform.h"
#include "signallabel.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>

namespace quelb::scope {

class ScopeModule;

class ScopeForm : public mso::MsoForm {
    Q_OBJECT
public:
    explicit ScopeForm(ScopeModule &module);

    QPushButton *Command24;   // "Stop" / "Run"
    QPushButton *Command22;   // "Single"
    QPushButton *Command23;   // "Auto Setup"
    QRadioButton *AutoMode, *NormalMode;
    QCheckBox *Persist, *Wide, *Vectors;
    QPushButton *ClearScreen;
    QLabel *Light2;           // "Triggered" lamp
    toolkit::SignalLabel *Label63;   // unlabelled, lower right: its click calibrates
    QAction *SaveRef, *ShowRef;   // menu "Reference"

    QTimer Timer1, Timer3, Timer4, Timer5, Timer6;

protected:
    void applySizeRules() override;
    // The File Control frame's Print button prints here.
    void PrintButtonClick() override;
    int TraceMargin() const override;

private:
    // The oscilloscope's own controls in the height the window shows.
    void LayOutVisibleArea();
    // What the oscilloscope does not show lies below that height.
    void KeepOutOfView();

    ScopeModule &scope_;
};

} // namespace quelb::scope

#pragma once
// The Create Clock ("Create A Clock") and Create Pulse dialogs: modeless,
// without an owner, hidden (not closed) by their Close buttons so they keep
// their values. They write into the selected signal through the module.
#include "optionbutton.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

namespace quelb::siggen {

class SGModule;

class Clocks : public QWidget {
    Q_OBJECT
public:
    explicit Clocks(SGModule &module);

    toolkit::OptionButton *Freq, *Per;
    QLineEdit *entry;
    std::array<toolkit::OptionButton *, 4> Op; // Op1 .. Op4
    QCheckBox *Invert;
    QPushButton *Command1, *Command2;

    void Command1Click();                      // Create Clock
    void FreqClick();                          // the entry becomes a frequency
    void PerClick();                           // the entry becomes a period

private:
    int selectedUnit() const;
    void showEntry(double value, int unit);
    SGModule &module_;
};

class Pulses : public QWidget {
    Q_OBJECT
public:
    explicit Pulses(SGModule &module);

    toolkit::OptionButton *high, *low;
    QLineEdit *PulseWidth;
    std::array<toolkit::OptionButton *, 4> Unit; // ns, us, ms, s
    QPushButton *Command1, *Command2;

    void Command1Click();                        // Create Pulse

private:
    SGModule &module_;
};

} // namespace quelb::siggen

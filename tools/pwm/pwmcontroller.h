#pragma once
// The PWM controller's main window: eight duties, each a text box and a
// scroll bar kept in step, sent to the "pwm.bix" firmware whenever one
// changes.
#include "controls.h"
#include "toolwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace quelb::tools {

// The byte sent for a text box: its numeric value rounded, limited to 0..255.
uint8_t PwmValueOf(const QString &text);

class PwmController : public DrivenOutputsWindow {
    Q_OBJECT
public:
    explicit PwmController(toolkit::Services &services);

    void Load() override;
    // The reset step's apply and refresh.
    void ApplyOutputs() override { SendPwmValues(); }
    void RefreshOutputs() override { UpdateTitle(); }
    void SendPwmValues();

    std::array<uint8_t, 8> PwmValues{};

    QLabel *Label3, *Label2;
    std::vector<QLineEdit *> Text1;
    std::vector<QScrollBar *> HScroll1;

private:
    void scrollChanged(int i);
    void textChanged(int i);
};

} // namespace quelb::tools

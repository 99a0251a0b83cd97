#pragma once
// USB: the logic analyzer's low- and full-speed USB decoder window, on the
// decoder frame; the decoding is the shared USB core's. The mixed-signal
// edition is the older low-speed-only window: no speed, SOF or address
// controls, one line per packet without time stamps.
#include "decoderwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace quelb::decoders {

class USB : public DecoderWindow {
    Q_OBJECT
public:
    USB(instrument::WJModule &module, QWidget *owner, Edition edition = Edition::LogicAnalyzer);

    QLabel *Label1, *Label4;
    QComboBox *DPlus, *DMinus;
    // The logic analyzer's edition only (else null).
    QLabel *Label2 = nullptr;
    QRadioButton *FS = nullptr, *LS = nullptr;
    QCheckBox *SOF = nullptr;
    QLineEdit *Addr = nullptr;

protected:
    // The USB window's own order: no final progress draw, the view left
    // where it is and the main window redrawn.
    void Decode() override;
    std::string DemoText() const override;
    void TakeMasks() override;
    void ReadOptions() override;
    decode::DecodeResult DecodeSamples() override;

private:
    const Edition edition_;
    uint8_t dPlusMask_ = 1, dMinusMask_ = 2;
    bool fullSpeed_ = true;
    double filter_ = 0;
    bool sofTicked_ = true; // read at every SOF packet
};

} // namespace quelb::decoders

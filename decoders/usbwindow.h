#pragma once
// USB: the logic analyzer's low- and full-speed USB decoder window, on the
// decoder frame; the decoding is the shared USB core's.
#include "decoderwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace quelb::decoders {

class USB : public DecoderWindow {
    Q_OBJECT
public:
    USB(instrument::WJModule &module, QWidget *owner);

    QLabel *Label1, *Label4, *Label2;
    QComboBox *DPlus, *DMinus;
    QRadioButton *FS, *LS;
    QCheckBox *SOF;
    QLineEdit *Addr;

protected:
    // The USB window's own order: no final progress draw, the view left
    // where it is and the main window redrawn.
    void Decode() override;
    std::string DemoText() const override;
    void TakeMasks() override;
    void ReadOptions() override;
    decode::DecodeResult DecodeSamples() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    uint8_t dPlusMask_ = 1, dMinusMask_ = 2;
    bool fullSpeed_ = true;
    double filter_ = 0;
    bool sofTicked_ = true; // read at every SOF packet
};

} // namespace quelb::decoders

#pragma once
// The serial, two-wire, SPI and PS/2 decoder windows: their own controls on
// the shared frame, each handing its core the options the controls hold.
#include "decodecore/decoders.h"
#include "decoderwindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace quelb::instrument {
class Form1;
}

namespace quelb::decoders {

class SerialDecode : public DecoderWindow {
    Q_OBJECT
public:
    SerialDecode(instrument::WJModule &module, QWidget *owner);

    QComboBox *signal;
    QLineEdit *BaudRate;
    QRadioButton *Eight, *Option3;      // "8,0", "7,1"
    QRadioButton *msbfirst, *Option2;   // "msb first", "lsb first"
    QRadioButton *Asciii, *Hexy, *Both;

protected:
    std::string DemoText() const override { return decode::serialDemoText(); }
    void TakeMasks() override;
    void ReadOptions() override;
    decode::DecodeResult DecodeSamples() override;
    void ReportEnd(const decode::DecodeResult &result) override;

private:
    decode::SerialOptions options_;
};

class I2CDecode : public DecoderWindow {
    Q_OBJECT
public:
    // The mixed-signal edition has no JustData box and writes the bytes without "0x".
    I2CDecode(instrument::WJModule &module, QWidget *owner, Edition edition = Edition::LogicAnalyzer);

    QComboBox *sclcombo, *sdacombo;
    QCheckBox *JustData = nullptr;

protected:
    // The two-wire decoder's own order: the header also in demo mode, and
    // the bus-idle test before decoding.
    void Decode() override;
    std::string DemoText() const override { return decode::i2cDemoText(); }
    void TakeMasks() override;
    void ReadOptions() override;
    decode::DecodeResult DecodeSamples() override;

private:
    decode::I2cOptions options_;
};

class SPI : public DecoderWindow {
    Q_OBJECT
public:
    // The mixed-signal edition has no "None" select line (SS defaults to
    // signal 0) and no time stamps above its "Hex" rows.
    SPI(instrument::WJModule &module, QWidget *owner, Edition edition = Edition::LogicAnalyzer);

    QComboBox *SSsignal, *SCKsignal, *SOsignal, *SIsignal;
    QRadioButton *DCRising, *DCFalling, *DSRising, *DSFalling;
    QRadioButton *msbfirst, *lsbfirst;
    QRadioButton *Hexy, *Both, *Asciii;
    QLineEdit *BytesPerRow;

protected:
    std::string DemoText() const override { return decode::spiDemoText(); }
    void TakeMasks() override;
    void ReadOptions() override;
    decode::DecodeResult DecodeSamples() override;

private:
    decode::SpiOptions options_;
};

class PS2 : public DecoderWindow {
    Q_OBJECT
public:
    PS2(instrument::WJModule &module, QWidget *owner);

    QComboBox *SCKsignal, *SIsignal;
    QRadioButton *msbfirst, *lsbfirst;

protected:
    std::string DemoText() const override { return decode::ps2DemoText(); }
    void TakeMasks() override;
    void ReadOptions() override;
    decode::DecodeResult DecodeSamples() override;

private:
    decode::Ps2Options options_;
};

// Gives the main window's View menu the decoder windows and the sample list
// of a program's edition (the mixed-signal one has no PS/2 decoder).
void installDecoderWindows(instrument::Form1 &form, instrument::WJModule &module,
                           Edition edition = Edition::LogicAnalyzer);

} // namespace quelb::decoders

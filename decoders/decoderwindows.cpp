/*
 * Builds the serial, two-wire, SPI and PS/2 decoder windows on the shared DecoderWindow frame, and
 * registers the factories that open them and the sample list from the main window. Each
 * constructor puts its controls into the frame's option grid and sets their defaults: labels go in
 * row 0 above their lists in row 1, and option frames mostly go in row 2. TakeMasks turns the
 * chosen lists into signal masks once per decode, and ReadOptions copies the other controls into
 * the window's options struct. DecodeSamples then hands that struct to its decode core through
 * RunCore. Only the two-wire window replaces the frame's Decode order, and only the serial window
 * replaces ReportEnd.
 */
#include "decoderwindows.h"
#include "usbwindow.h"

#include "form1.h"
#include "listform.h"
#include "numtext.h"
#include "wjmodule.h"

#include <QVBoxLayout>
#include <initializer_list>

namespace quelb::decoders {

namespace {

// A captioned frame of option buttons, the first `checked` one chosen.
QGroupBox *optionFrame(QWidget *owner, const QString &caption, std::initializer_list<QRadioButton **> buttons,
                       std::initializer_list<const char *> texts, int checked)
{
    auto *frame = new QGroupBox(caption, owner);
    auto *layout = new QVBoxLayout(frame);
    int i = 0;
    auto text = texts.begin();
    // Buttons and texts are walked in step, so texts must have at least as many entries as
    // buttons. i counts the buttons, so only the one at index checked starts chosen: with three
    // buttons, checked 2 picks the third.
    for (QRadioButton **button : buttons) {
        *button = new QRadioButton(QString::fromLatin1(*text++), frame);
        (*button)->setChecked(i++ == checked);
        layout->addWidget(*button);
    }
    return frame;
}

// A list with its label above it.
void addLabelled(QGridLayout *grid, int column, const QString &label, QWidget *control, QWidget *owner)
{
    // A taller neighbour stretches both rows: the caption stays on its control.
    grid->addWidget(new QLabel(label, owner), 0, column, Qt::AlignBottom);
    grid->addWidget(control, 1, column, Qt::AlignTop);
}

decode::DisplayMode displayMode(const QRadioButton *ascii, const QRadioButton *hex)
{
    // Both is the fallback when neither the ASCII nor the Hex button is checked, so the third
    // button never has to be passed in.
    return ascii->isChecked() ? decode::DisplayMode::Ascii
           : hex->isChecked() ? decode::DisplayMode::Hex
                              : decode::DisplayMode::Both;
}

// Both the baud rate and the bytes per row come through here as a double, parsed by numtext::val
// with no check of the text.
double numberIn(const QLineEdit *edit) { return numtext::val(edit->text().toStdString()); }

} // namespace

// ---------------------------------------------------------------- serial

SerialDecode::SerialDecode(instrument::WJModule &module, QWidget *owner)
    : DecoderWindow(module,
                    {QStringLiteral("Serial Bus Decoder"), QStringLiteral("Async Serial Decode"),
                     QStringLiteral("Decoding Asynchronous serial bus transactions between the X1 and X2 cursors."),
                     true},
                    owner)
{
    signal = channelList();
    addLabelled(Options(), 0, QStringLiteral("Signal"), signal, this);
    BaudRate = new QLineEdit(QStringLiteral("57600"), this);
    addLabelled(Options(), 1, QStringLiteral("Baud Rate"), BaudRate, this);
    // Only Option3 is read later: sevenBits is true when "7,1" is chosen and false for "8,0".
    Options()->addWidget(optionFrame(this, QStringLiteral("Char Len/Parity Len"), {&Eight, &Option3}, {"8,0", "7,1"}, 0),
                         2, 0);
    // Starts on lsb first (index 1). msbFirst is read from msbfirst alone.
    Options()->addWidget(optionFrame(this, QString(), {&msbfirst, &Option2}, {"msb first", "lsb first"}, 1), 2, 1);
    // The buttons are ASCII, Hex, Both, so index 2 makes Both the default.
    Options()->addWidget(optionFrame(this, QStringLiteral("Display Mode"), {&Asciii, &Hexy, &Both},
                                     {"ASCII", "Hex", "Both"}, 2),
                         2, 2);
    signal->setCurrentIndex(0);
}

// The mask is taken once per decode, so a change to the list during a decode counts only from the
// next one.
void SerialDecode::TakeMasks() { options_.mask = maskOf(signal); }

void SerialDecode::ReadOptions()
{
    // The module's rate code goes into the same struct as the baud rate, so the core gets both
    // from the options alone.
    options_.rateCode = module().RateCode;
    // The text is not checked here. A baud the core rejects comes back as DecodeEnd::BadBaud,
    // which ReportEnd below turns into a message box.
    options_.baud = numberIn(BaudRate);
    options_.sevenBits = Option3->isChecked();
    options_.msbFirst = msbfirst->isChecked();
    options_.display = displayMode(Asciii, Hexy);
}

decode::DecodeResult SerialDecode::DecodeSamples()
{
    // The lambda captures this, so the core reads options_ as ReadOptions last filled it. RunCore
    // supplies the samples, the range, the callbacks and the text sink.
    return RunCore([this](const auto &s, const auto &r, const auto &cb, auto &out) {
        return decode::decodeSerial(s, r, options_, cb, out);
    });
}

void SerialDecode::ReportEnd(const decode::DecodeResult &result)
{
    if (result.end == decode::DecodeEnd::BadBaud)
        module().services().messageBox(this, QStringLiteral("The baud rate must be a positive number."));
    else
        DecoderWindow::ReportEnd(result);
}

// ---------------------------------------------------------------- two-wire

I2CDecode::I2CDecode(instrument::WJModule &module, QWidget *owner, Edition edition)
    : DecoderWindow(module,
                    {QStringLiteral("Serial Bus Decoder"), QStringLiteral("I2C Decode"),
                     QStringLiteral("Decoding I2C serial bus transactions between the X1 and X2 cursors"), false},
                    owner)
{
    // The SDA list is created first, but SCL takes column 0. The defaults set below put SCL on
    // signal 1 and SDA on signal 0.
    sdacombo = channelList();
    sclcombo = channelList();
    addLabelled(Options(), 0, QStringLiteral("SCL"), sclcombo, this);
    addLabelled(Options(), 1, QStringLiteral("SDA"), sdacombo, this);
    // Only the logic-analyzer edition gets the box. Otherwise JustData stays null, which is why
    // ReadOptions tests it before reading.
    if (edition == Edition::LogicAnalyzer) {
        JustData = new QCheckBox(QStringLiteral("Show Just the Data"), this);
        Options()->addWidget(JustData, 1, 2);
    }
    options_.hexPrefix = edition == Edition::LogicAnalyzer;
    sclcombo->setCurrentIndex(1);
    sdacombo->setCurrentIndex(0);
}

void I2CDecode::Decode()
{
    // Palette entry 12 colours the busy status and entry 10 the idle one.
    SetStatus(QStringLiteral("Processing..."), 12);
    // BeginOutput has already reported the failure, so the only step left is to put the status
    // back to Ready.
    if (!BeginOutput()) {
        SetStatus(QStringLiteral("Ready"), 10);
        return;
    }
    ClearProgress();
    // The masks come before the options and the header, as in the frame's order. Unlike that
    // order, the header is also written in demo mode.
    TakeMasks();
    ReadOptions();
    ShowHeader();
    // Demo mode writes the canned text, marks the status Complete and draws the bar at position 0
    // without touching the capture buffer.
    if (module().DemoMode) {
        WriteOutput(DemoText());
        SetStatus(QStringLiteral("Complete"), 10);
        DrawDecodeProgress(0);
        ShowDecodeOutput();
        return;
    }
    const decode::DecodeResult result = DecodeSamples();
    // A NotIdle end only adds this line. The bar and the output are still shown, and no ReportEnd
    // call is made for any end here.
    if (result.end == decode::DecodeEnd::NotIdle)
        AppendText("Start of selection must be during bus idle time.  Please place cursor during bus idle time.\r\n");
    DrawDecodeProgress(result.position);
    ShowDecodeOutput();
}

void I2CDecode::TakeMasks()
{
    options_.sclMask = maskOf(sclcombo);
    options_.sdaMask = maskOf(sdacombo);
}

void I2CDecode::ReadOptions() { options_.justData = JustData != nullptr && JustData->isChecked(); }

decode::DecodeResult I2CDecode::DecodeSamples()
{
    return RunCore([this](const auto &s, const auto &r, const auto &cb, auto &out) {
        return decode::decodeI2c(s, r, options_, cb, out);
    });
}

// ---------------------------------------------------------------- SPI

SPI::SPI(instrument::WJModule &module, QWidget *owner, Edition edition)
    : DecoderWindow(module,
                    {QStringLiteral("SPI Decoder"), QStringLiteral("SPI Decode"),
                     QStringLiteral("Decoding SPI serial bus transactions between the X1 and X2 cursors."), true},
                    owner)
{
    // Only the logic-analyzer edition offers "None" for SS. The same flag also turns on the row
    // time stamps below.
    const bool withNone = edition == Edition::LogicAnalyzer;
    SSsignal = channelList(withNone);
    SCKsignal = channelList();
    SOsignal = channelList();
    SIsignal = channelList();
    addLabelled(Options(), 0, QStringLiteral("SS"), SSsignal, this);
    addLabelled(Options(), 1, QStringLiteral("SCK"), SCKsignal, this);
    addLabelled(Options(), 2, QStringLiteral("SO"), SOsignal, this);
    addLabelled(Options(), 3, QStringLiteral("SI"), SIsignal, this);
    // The DC pair sets the SO sampling edge and the DS pair sets the SI edge. Columns 2 and 3 put
    // each pair under its own list.
    Options()->addWidget(optionFrame(this, QStringLiteral("Sampling Edge"), {&DCRising, &DCFalling},
                                     {"Rising", "Falling"}, 0),
                         2, 2);
    Options()->addWidget(optionFrame(this, QStringLiteral("Sampling Edge"), {&DSRising, &DSFalling},
                                     {"Rising", "Falling"}, 0),
                         2, 3);
    Options()->addWidget(optionFrame(this, QStringLiteral("Bit Order"), {&msbfirst, &lsbfirst},
                                     {"msb first", "lsb first"}, 0),
                         2, 0);
    // The buttons are in the order Hex, Both, ASCII, with Hex chosen. displayMode still receives
    // them as (Asciii, Hexy), so Both is the fallback.
    Options()->addWidget(optionFrame(this, QStringLiteral("Display Mode"), {&Hexy, &Both, &Asciii},
                                     {"Hex", "Both", "ASCII"}, 0),
                         2, 1);
    BytesPerRow = new QLineEdit(QStringLiteral("8"), this);
    addLabelled(Options(), 4, QStringLiteral("Bytes Per Row"), BytesPerRow, this);
    // Index 8 follows the eight signal names, so it is the "None" entry, whose mask is 0. The
    // mixed-signal list has no such entry and starts SS on signal 0.
    SSsignal->setCurrentIndex(withNone ? 8 : 0);
    options_.rowTimeStamp = withNone;
    SCKsignal->setCurrentIndex(1);
    SOsignal->setCurrentIndex(2);
    SIsignal->setCurrentIndex(3);
}

void SPI::TakeMasks()
{
    options_.ssMask = maskOf(SSsignal);
    options_.sckMask = maskOf(SCKsignal);
    options_.soMask = maskOf(SOsignal);
    options_.siMask = maskOf(SIsignal);
}

void SPI::ReadOptions()
{
    options_.soOnRising = DCRising->isChecked();
    options_.siOnRising = DSRising->isChecked();
    options_.msbFirst = msbfirst->isChecked();
    options_.display = displayMode(Asciii, Hexy);
    // The bytes-per-row text goes to the core as a double, with no check here.
    options_.bytesPerRow = numberIn(BytesPerRow);
}

decode::DecodeResult SPI::DecodeSamples()
{
    return RunCore([this](const auto &s, const auto &r, const auto &cb, auto &out) {
        return decode::decodeSpi(s, r, options_, cb, out);
    });
}

// ---------------------------------------------------------------- PS/2

PS2::PS2(instrument::WJModule &module, QWidget *owner)
    : DecoderWindow(module,
                    {QStringLiteral("PS2 Decoder"), QStringLiteral("PS2 Decode"),
                     QStringLiteral("Decoding PS2 serial bus transactions between the X and O cursors."), true},
                    owner)
{
    SCKsignal = channelList();
    SIsignal = channelList();
    addLabelled(Options(), 0, QStringLiteral("Clock"), SCKsignal, this);
    addLabelled(Options(), 1, QStringLiteral("Data"), SIsignal, this);
    // The bit-order frame spans rows 0 and 1 of column 2, next to the two labelled lists, and
    // starts on lsb first.
    Options()->addWidget(optionFrame(this, QStringLiteral("Bit Order"), {&msbfirst, &lsbfirst},
                                     {"msb first", "lsb first"}, 1),
                         0, 2, 2, 1);
    SCKsignal->setCurrentIndex(0);
    SIsignal->setCurrentIndex(1);
}

void PS2::TakeMasks()
{
    options_.clockMask = maskOf(SCKsignal);
    options_.dataMask = maskOf(SIsignal);
}

void PS2::ReadOptions() { options_.msbFirst = msbfirst->isChecked(); }

decode::DecodeResult PS2::DecodeSamples()
{
    return RunCore([this](const auto &s, const auto &r, const auto &cb, auto &out) {
        return decode::decodePs2(s, r, options_, cb, out);
    });
}

// ---------------------------------------------------------------- the View menu

void installDecoderWindows(instrument::Form1 &form, instrument::WJModule &module, Edition edition)
{
    // form and module are captured by reference, so both must outlive the factories. edition is
    // captured by value in the lambdas that need it.
    form.SerialDecode->setFactory([&]() -> QWidget * { return new SerialDecode(module, &form); });
    form.I2CDecode->setFactory([&, edition]() -> QWidget * { return new I2CDecode(module, &form, edition); });
    form.SPI->setFactory([&, edition]() -> QWidget * { return new SPI(module, &form, edition); });
    // Only the logic-analyzer edition is given a PS/2 factory. In the other edition form.PS2 gets
    // none here.
    if (edition == Edition::LogicAnalyzer)
        form.PS2->setFactory([&]() -> QWidget * { return new PS2(module, &form); });
    form.USB->setFactory([&, edition]() -> QWidget * { return new USB(module, &form, edition); });
    form.ListForm->setFactory([&, edition]() -> QWidget * { return new ListForm(module, &form, edition); });
}

} // namespace quelb::decoders

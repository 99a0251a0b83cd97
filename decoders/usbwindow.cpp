/*
 * Builds the USB decoder window on the decoder frame and decodes the samples between the cursors
 * through the shared USB core. Both editions get D+ and D- channel lists. Only the logic analyzer
 * edition also gets the speed buttons, the SOF box and the address field; in the mixed-signal
 * edition those pointers stay null. Decode refuses an unknown rate, opens the output and reads the
 * address filter. TakeMasks and ReadOptions then copy the controls into members that DecodeSamples
 * hands to the core, with a writer and policy chosen by edition.
 */
#include "usbwindow.h"

#include "colors.h"
#include "decodecore/usb.h"
#include "numbertext.h"
#include "numtext.h"
#include "wjmodule.h"

namespace quelb::decoders {

namespace {

constexpr auto kHeader = "Decoding USB serial bus transactions between the X1 and X2 cursors.";

} // namespace

USB::USB(instrument::WJModule &module, QWidget *owner, Edition edition)
    : DecoderWindow(module,
                    {edition == Edition::LogicAnalyzer ? QStringLiteral(" USB Decoder") : QStringLiteral(" "),
                     QStringLiteral("USB Decode"), QString::fromLatin1(kHeader), true},
                    owner),
      edition_(edition)
{
    Label1 = new QLabel(QStringLiteral("D+"), this);
    DPlus = channelList();
    Label4 = new QLabel(QStringLiteral("D-"), this);
    DMinus = channelList();
    QGridLayout *grid = Options();
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(DPlus, 1, 0);
    grid->addWidget(Label4, 0, 1);
    grid->addWidget(DMinus, 1, 1);
    DPlus->setCurrentIndex(0);
    DMinus->setCurrentIndex(1);
    // Returning here leaves FS, LS, SOF, Label2 and Addr null. TakeMasks, ReadOptions and Decode
    // each test for that null.
    if (edition == Edition::MixedSignal) {
        // Low speed only; the text box keeps its design width.
        fullSpeed_ = false;
        // The fixed width is the window's width less 240 twips, taken once at construction.
        Text1->setFixedWidth(width() - toolkit::twips(240));
        return;
    }
    FS = new QRadioButton(QStringLiteral("Full-Speed USB"), this);
    LS = new QRadioButton(QStringLiteral("Low-Speed USB"), this);
    FS->setChecked(true);
    SOF = new QCheckBox(QStringLiteral("Show SOF's"), this);
    SOF->setChecked(true);
    Label2 = new QLabel(QStringLiteral("Only Show Address"), this);
    Addr = new QLineEdit(this);
    grid->addWidget(FS, 0, 2);
    grid->addWidget(LS, 1, 2);
    grid->addWidget(SOF, 0, 3);
    grid->addWidget(Label2, 1, 3);
    grid->addWidget(Addr, 1, 4);
    // Both scroll bars; the text box follows the window's width through the
    // frame's layout (a width set from the window's would grow the window).
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

std::string USB::DemoText() const { return decode::usbDemoText(); }

void USB::TakeMasks()
{
    dPlusMask_ = maskOf(DPlus);
    dMinusMask_ = maskOf(DMinus);
    // fullSpeed_ is true only when the FS button exists and is checked, so the mixed-signal
    // edition always decodes low speed.
    fullSpeed_ = FS != nullptr && FS->isChecked();
}

// With no SOF box, as in the mixed-signal edition, SOF packets count as ticked.
void USB::ReadOptions() { sofTicked_ = SOF == nullptr || SOF->isChecked(); }

void USB::Decode()
{
    // The rate check comes before BeginOutput, so a refused decode changes neither the status nor
    // any output file.
    if (decode::samplesPerSecond(module().RateCode) == 0) {
        module().services().messageBox(this,
                                       QStringLiteral("The capture's sample rate is unknown; it cannot be decoded."));
        return;
    }
    if (!BeginOutput())
        return;
    // numtext::val parses the address text, and 0 means show all addresses; a missing Addr field
    // gives 0.
    filter_ = Addr != nullptr ? numtext::val(Addr->text().toStdString()) : 0;
    SetStatus(QStringLiteral("Processing..."), 12);
    ClearProgress();
    TakeMasks();
    ReadOptions();
    if (!module().DemoMode) {
        QString header = QString::fromLatin1(kHeader) + QStringLiteral("\n");
        // Only the logic analyzer edition adds the address line. A filter of 5 gives "Showing only
        // device address" followed by numberText(5); the test expects two blanks before the 5.
        if (edition_ == Edition::LogicAnalyzer)
            header += (filter_ == 0 ? QStringLiteral("Showing all address")
                                    : QStringLiteral("Showing only device address ") + toolkit::numberText(filter_)) +
                      QStringLiteral("\n");
        Text1->setPlainText(header + QStringLiteral("Please wait...\n"));
        DecodeSamples();
    } else {
        WriteOutput(DemoText());
    }
    ShowDecodeOutput(false);
    module().RefreshDisplay();
}

decode::DecodeResult USB::DecodeSamples()
{
    return RunCore([this](const decode::SampleSpan &samples, const decode::DecodeRange &range,
                          const decode::DecodeCallbacks &callbacks, decode::TextSink &out) {
        decode::UsbSettings settings;
        settings.dPlusMask = dPlusMask_;
        settings.dMinusMask = dMinusMask_;
        settings.fullSpeed = fullSpeed_;
        settings.samplesPerSecond = decode::samplesPerSecond(module().RateCode);
        settings.start = range.start;
        settings.end = range.end;
        // The mixed-signal writer takes neither the address filter nor the SOF setting. The logic
        // analyzer writer gets filter_, sofTicked_ and the progress callbacks.
        if (edition_ == Edition::MixedSignal) {
            decode::UsbLowSpeedWindowWriter writer(out);
            return decode::decodeUsb(samples, settings, decode::kUsbLowSpeedWindowPolicy, callbacks, writer);
        }
        decode::UsbWindowWriter writer(out, filter_, sofTicked_, callbacks);
        return decode::decodeUsb(samples, settings, decode::kUsbWindowPolicy, callbacks, writer);
    });
}

} // namespace quelb::decoders

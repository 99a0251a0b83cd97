#pragma once
// DecoderWindow: the frame every protocol decoder window shares. It holds the
// common controls (Command1, Status, Progress, Text1), reads the decode range
// and the signal names from the main window, writes "temp.fil", draws the
// progress bar and shows the output; a decoder window adds its own controls
// and hands its core to the frame.
#include "decodecore/core.h"
#include "picturebox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>

namespace quelb::instrument {
class WJModule;
}

namespace quelb::decoders {

class DecoderOutputFile;

// Which program's version of a window: the logic analyzer's, or the
// mixed-signal oscilloscope's older design of it.
enum class Edition : uint8_t { LogicAnalyzer, MixedSignal };

// What differs between the decoder windows in the frame.
struct DecoderFrameTexts {
    QString caption;
    QString button;
    QString header; // the first line written into Text1
    bool courierText = true;
};

class DecoderWindow : public QWidget {
    Q_OBJECT
public:
    QPushButton *Command1;
    QLabel *Status;
    toolkit::PictureBox *Progress;
    QPlainTextEdit *Text1;

    // A decode is running in this window.
    bool decoding() const { return decoding_; }

    // The progress bar filled to a position of the current range.
    void DrawDecodeProgress(int64_t position);
    // Shows "temp.fil" in Text1 (or, when long, "temp.txt" in the desktop's
    // viewer), moves the main window's view to the range start unless told
    // not to, and sets "Complete".
    void ShowDecodeOutput(bool moveView = true);

protected:
    DecoderWindow(instrument::WJModule &module, DecoderFrameTexts texts, QWidget *owner);
    ~DecoderWindow() override;

    instrument::WJModule &module() const { return module_; }
    const decode::DecodeRange &range() const { return range_; }

    // Where a decoder window puts its own controls, above the frame's.
    QGridLayout *Options() const { return options_; }
    // A drop-down list of the eight signal names as the main window shows them.
    QComboBox *channelList(bool withNone = false);
    // The signal mask of a list's choice; 0 for "None".
    static uint8_t maskOf(const QComboBox *list);

    // ---- the frame's steps, for the decoders' own orders ----
    // Computes the range and creates "temp.fil"; false (reported) when it cannot.
    bool BeginOutput();
    void ClearProgress() { Progress->clear(); }
    void SetStatus(const QString &text, int paletteEntry);
    // Text1 := header + "Please wait..." (line ends as lines), then one yield.
    void ShowHeader();
    void AppendText(const std::string &text);
    void WriteOutput(const std::string &text);
    // Runs a core over the capture buffer with the frame's callbacks.
    decode::DecodeResult RunCore(
        const std::function<decode::DecodeResult(const decode::SampleSpan &, const decode::DecodeRange &,
                                                 const decode::DecodeCallbacks &, decode::TextSink &)> &core);

    // One decode: the frame's order for the serial, SPI and PS/2 decoders.
    virtual void Decode();
    // The canned "temp.fil" of demo mode.
    virtual std::string DemoText() const = 0;
    // Reads the window's lines once at the start of a decode.
    virtual void TakeMasks() = 0;
    // Reads the other options (again after each yield to the window system).
    virtual void ReadOptions() = 0;
    // The decode proper, through RunCore; the end position for the bar.
    virtual decode::DecodeResult DecodeSamples() = 0;
    // What a core's end other than Finished and Stopped tells the user.
    virtual void ReportEnd(const decode::DecodeResult &result);

    void closeEvent(QCloseEvent *event) override;

private:
    void Command1Click();

    instrument::WJModule &module_;
    DecoderFrameTexts texts_;
    QGridLayout *options_;
    decode::DecodeRange range_;
    std::unique_ptr<DecoderOutputFile> output_;
    bool decoding_ = false;
    bool closeRequested_ = false;
    uint32_t lastYield_ = 0;
};

} // namespace quelb::decoders

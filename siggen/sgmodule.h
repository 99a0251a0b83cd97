#pragma once
// SGModule: the signal generator's instrument state and procedures. It is the
// logic analyzer's module (start-up, pod list, speed test, size list, search
// pattern, view) with the generator's own start-up steps, rate list, buffer
// sizes, generation control, display redraw and capture files.
#include "capturerules.h"
#include "editcommands.h"
#include "waveformdisplay.h"
#include "wjmodule.h"

#include <QString>
#include <array>
#include <memory>

namespace quelb::siggen {

class SGForm;
class Clocks;
class Pulses;

class SGModule : public instrument::WJModule, public EditState {
public:
    explicit SGModule(toolkit::Services &services);
    ~SGModule() override;

    void attachGenerator(SGForm *form);
    SGForm &window() const { return *window_; }

    // ---- generation ----
    uint8_t GenerateTrigger = 0;          // start condition in bits 0-6, bit 7 CLK rising
    bool Generating = false;
    capturerun::CaptureStatusValues Status; // the last status read
    // The seven status values as decimal text (Breaks ... Full).
    std::array<QString, 7> StatusTexts;

    // ---- procedures ----
    void RefreshDisplay() override;
    void EndProgram() override;
    void EndGenerate();
    // Stops a running generation as the Stop button does; nothing otherwise.
    void StopGeneration();

    // ---- handlers ----
    void PodListClick() override;
    void RateTestMenuClick() override;
    void RateListClick() override;
    void SizeListClick() override;
    void Command1Click();                 // Generate / Stop
    void Timer1Timer();                   // the status poll
    void TrigSettingClick(int index);
    void CLKRiseClick();
    void CLKFallClick();
    // ---- the waveform editor; each command ends with the redraw ----
    void Command15Click();                // New: every sample &HFF, Zoom All
    void Command22Click();                // the Zoom-and-Scroll tool
    void Command23Click();                // the Select tool
    void Command24Click();                // Set Selection High
    void Command25Click();                // Set Selection Low
    void Command29Click();                // Copy Selection
    void Command30Click();                // Undo
    void Command31Click();                // Paste at Selection
    void Command32Click();                // Select Entire Wave
    void Command26Click();                // shows the Create Clock dialog
    void Command27Click();                // shows the Create Pulse dialog
    // The dialogs' work on the selected signal, each ending with the redraw.
    void CreateClockOnSelection(double period, bool invert);
    void CreatePulseAtSelection(double duration, int unit, bool high);
    // The dialogs, made on first use.
    Clocks &ClocksDialog();
    Pulses &PulsesDialog();
    // Printing is one picture of the window, without the printer dialog.
    void PrintMenuClick() override;
    // ---- mouse editing on the traces ----
    bool WaveDoubleClicked = false;       // a double click since the last press
    double WaveDownSample = 0;            // Zoom-and-Scroll tool: position of the press, unrounded
    uint8_t PaintBitWasSet = 0;           // the pressed signal's bit at the press
    void WaveDblClick();
    void WaveMouseDownEvent(int index, int button, double x, double y) override;
    void WaveMouseMoveEvent(int index, int button, double x, double y) override;
    void WaveMouseUpEvent(int index, int button, double x, double y) override;

    display::WaveformDisplay &Display() { return *display_; }

protected:
    // The pattern in the buffer is the generator's data from the start: Find
    // searches it before any generation or file.
    bool BufferSearchable() const override;
    void FillRateList() override;
    // The start-up: stored rate codes only of the nine rates, the stored
    // buffer size, the start condition and the edit selection, and the
    // whole waveform shown with the Zoom-and-Scroll tool.
    uint8_t StoredRateCode(double stored) const override;
    void MakeStartBuffer() override;
    void ResetStartControls() override;
    void StartUpDone() override;
    // Capture files: the generator's slots and its rules for opening.
    void FillProgramSlots(instrument::CaptureFileSlots &fields) override;
    bool CaptureFileCount(const QString &path, uint32_t &count) override;
    int SizeEntryOfFile(uint32_t count) const override;
    bool ReadCaptureFile(const QString &path, uint32_t &podId) override;
    bool ReselectPod(uint32_t id) override;
    void RestoreProgramSlots() override;

private:
    void readStatus();
    void setStatus(uint32_t colour, const QString &caption);
    // Paints the signal from the press to the position with the inverse of the pressed bit.
    void paintFromPress(int signal, double position);

    SGForm *window_ = nullptr;
    std::unique_ptr<Clocks> clocks_;
    std::unique_ptr<Pulses> pulses_;
    std::unique_ptr<display::WaveformDisplay> display_;
    uint32_t statusColour_ = capturerun::Red;
};

} // namespace quelb::siggen

#pragma once
// SGModule: the signal generator's instrument state and procedures. It is the
// logic analyzer's module (pod list, speed test, size list, search pattern,
// view) with the generator's own start-up, rate list, buffer sizes,
// generation control, display redraw and capture files.
#include "capturerules.h"
#include "waveformdisplay.h"
#include "wjmodule.h"

#include <QString>
#include <array>
#include <memory>

namespace quelb::siggen {

class SGForm;

class SGModule : public instrument::WJModule {
public:
    explicit SGModule(toolkit::Services &services);

    void attachGenerator(SGForm *form);
    SGForm &window() const { return *window_; }

    // ---- the edit selection the redraw shows ----
    int32_t SelectionStart = 0;
    int32_t SelectionEnd = 0;
    int16_t SelectedChannel = 0;
    bool SelectTool = false;              // true: Select tool; false: Zoom-and-Scroll tool
    bool HighlightAllChannels = false;

    // ---- generation ----
    uint8_t GenerateTrigger = 0;          // start condition in bits 0-6, bit 7 CLK rising
    bool Generating = false;
    capturerun::CaptureStatusValues Status; // the last status read
    // The seven status values as decimal text (Breaks ... Full).
    std::array<QString, 7> StatusTexts;

    // ---- procedures ----
    void InitializeInstrument() override;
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
    void Command22Click();                // the Zoom-and-Scroll tool
    // Printing is one picture of the window, without the printer dialog.
    void PrintMenuClick() override;
    // The traces take the mouse only with the waveform editor.
    void WaveMouseDownEvent(int, int, double, double) override {}
    void WaveMouseMoveEvent(int, int, double, double) override {}
    void WaveMouseUpEvent(int, int, double, double) override {}

    display::WaveformDisplay &Display() { return *display_; }

protected:
    void FillRateList() override;
    // Capture files: the generator's slots and its rules for opening.
    void FillProgramSlots(instrument::CaptureFileSlots &fields) override;
    int SizeEntryOfFile(uint32_t count) const override;
    bool ReadCaptureFile(const QString &path, uint32_t &podId) override;
    bool ReselectPod(uint32_t id) override;
    void RestoreCaptureFile() override;

private:
    void readStatus();
    void setStatus(uint32_t colour, const QString &caption);
    // Makes a buffer of NumberOfSamples (&HFF in every sample); when none can
    // be made, demo mode and no buffer.
    void makeWaveformBuffer();

    SGForm *window_ = nullptr;
    std::unique_ptr<display::WaveformDisplay> display_;
    uint32_t statusColour_ = capturerun::Red;
};

} // namespace quelb::siggen

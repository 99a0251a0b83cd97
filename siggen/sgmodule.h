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
    std::array<QString, 8> SignalNames;   // the captions of the signal labels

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
    void SaveCaptureFile();
    void OpenCaptureFile();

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
    void Command3Click();                 // Zoom In
    void Command5Click();                 // Zoom All
    void Command22Click();                // the Zoom-and-Scroll tool

    display::WaveformDisplay &Display() { return *display_; }

protected:
    void FillRateList() override;

private:
    void readStatus();
    void setStatus(uint32_t colour, const QString &caption);
    // Makes a buffer of NumberOfSamples (&HFF in every sample); false when
    // none can be made, which leaves demo mode on and no buffer.
    bool makeWaveformBuffer();

    // Shows the file dialog's "Could Not Read " message for the last file name.
    void couldNotRead();

    SGForm *window_ = nullptr;
    QString fileName_;                    // the file dialog's file name
    std::unique_ptr<display::WaveformDisplay> display_;
    uint32_t statusColour_ = capturerun::Red;
};

} // namespace quelb::siggen

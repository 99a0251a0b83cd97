#pragma once
// WJModule: the instrument state every window of a capture program shares,
// and the shared procedures that work on it and on the main window's
// controls. One object per program. Procedures another program does its own
// way are virtual, so a program overrides only what differs.
#include "capturesettings.h"
#include "services.h"
#include "settingsstore.h"
#include "viewstate.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace quelb::instrument {

class Form1;

class WJModule : public display::ViewState {
public:
    WJModule(toolkit::Services &services, const QString &programName);
    virtual ~WJModule() = default;
    WJModule(const WJModule &) = delete;
    WJModule &operator=(const WJModule &) = delete;

    // The main window whose controls the procedures drive.
    void attach(Form1 *form) { form_ = form; }
    Form1 &form() const { return *form_; }
    toolkit::Services &services() const { return services_; }
    toolkit::SettingsStore &settings() { return settings_; }

    // ---- state ----
    bool DemoMode = false;         // no pod in use: captures use simulated data
    bool InitDone = false;         // the start-up has finished
    uint8_t RateCode = 0;
    uint8_t MaxRateCode = 0;       // fastest rate that passed the speed test; 0 = not measured
    int32_t NumberOfSamples = 0;
    int32_t MaxSamples = 0;        // whole blocks of 65536 samples
    uint8_t *LogicBuffer = nullptr;
    bool DataValid = false;
    bool Capturing = false;
    int32_t LastResult = 0;
    TriggerTable TriggerConditions{};
    TriggerTable TriggerPatterns{};
    int32_t TriggerSteps = 0;
    uint8_t ClockEdgeMode = 0;     // external clock: 0 rising, 1 falling
    uint8_t TrigValidMode = 0;     // external clock TRIG qualifier: 0 don't care, 1 high, 2 low
    std::array<uint32_t, 10> TraceColors{}; // &HBBGGRR per signal, 8 = white
    QStringList OutputLog;         // the start-up log lines, also printed into Output

    // ---- procedures ----
    virtual void InitializeInstrument();
    virtual void RunSpeedTest();
    void SetStatus(uint32_t colour, const QString &caption);
    void Delay(int ms);
    void FillRateAndSizeLists();
    void BuildTriggerPatterns();
    void PrintOutput(const QString &line);
    // The redraw of the traces, ruler, readouts and overview.
    virtual void RefreshDisplay();
    // Ends the program at once, after stopping a running capture.
    virtual void EndProgram();

    // ---- handlers of the main window ----
    void PodListClick();
    void RateTestMenuClick();
    void RateListClick();
    virtual void SizeListClick();
    virtual void InternalCLKClick();
    void ExternalCLKClick();
    void CLKEdgeClick();
    void TRIGValidClick();
    virtual void TrigClick(int index);
    void Command6Click();

protected:
    // Text of size list entry i (1, 2, ...).
    virtual QString SizeEntryText(int entry) const;
    // The trigger buttons that show TriggerConditions.
    virtual int TriggerButtonCount() const;
    virtual void PaintTriggerButton(int index);
    // Opens the pod of the given id as the library's current pod.
    void OpenPod(uint32_t id);
    // Fills the pod list with the pods present ("Demo" and demo mode when
    // there is none), selects its first entry and returns that pod's id (0
    // when none).
    uint32_t ListPods();

private:
    toolkit::Services &services_;
    toolkit::SettingsStore settings_;
    Form1 *form_ = nullptr;
    int podListIndex_ = 0; // the entry of the pod in use
};

} // namespace quelb::instrument

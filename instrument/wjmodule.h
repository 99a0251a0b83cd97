#pragma once
// WJModule: the instrument state every window of a capture program shares,
// and the shared procedures that work on it and on the main window's
// controls. One object per program. Procedures another program does its own
// way are virtual, so a program overrides only what differs.
#include "capturefileslots.h"
#include "capturesettings.h"
#include "instameasure.h"
#include "services.h"
#include "settingsstore.h"
#include "viewstate.h"

#include <QLabel>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace quelb {
enum class CaptureKind;
struct CaptureHeader;
} // namespace quelb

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
    int32_t LogicBufferSamples = 0; // its length as made (a file may fill less of it)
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

    // ---- pointer state of the traces and the overview ----
    bool OverviewDragging = false; // pressed in the overview and not yet released
    bool WaveMouseDown = false;
    int WaveDownButton = 0;        // 1 left, 2 right, 4 middle
    double WaveDownX = 0;          // x of the press, then the last drag anchor
    double WaveDownY = 0;          // y of the press (a trace that drags vertically anchors here)
    bool WaveDragged = false;      // the press turned into a drag: no click zoom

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
    // A capture writes the buffers: nothing may read or free them.
    virtual bool CaptureWritesBuffers() const { return Capturing; }

    // ---- handlers of the main window ----
    virtual void PodListClick();
    virtual void RateTestMenuClick();
    virtual void RateListClick();
    virtual void SizeListClick();
    virtual void InternalCLKClick();
    void ExternalCLKClick();
    void CLKEdgeClick();
    void TRIGValidClick();
    virtual void TrigClick(int index);
    void Command6Click();

    // ---- view navigation (shared by the capture programs) ----
    // Trace width W in columns.
    int TraceWidth() const;
    void CenterDisplayOn(int32_t sample);
    virtual void ZoomInClick();
    virtual void ZoomOutClick();
    void ZoomAllClick();
    // The centring buttons X, O, T.
    virtual void CenterOnClick(int32_t sample);
    // The "Relative To:" buttons: 0 trigger, 1 X cursor, 2 O cursor.
    void TimeReferenceClick(uint8_t reference);
    // The overview bar; button: pressed (down) or held (move).
    virtual void OverviewMouseDown(int button, double x);
    virtual void OverviewMouseMove(int button, double x, double y);
    void OverviewMouseUp();
    // Scroll buttons; direction -1 "<", +1 ">". The press moves 50 steps'
    // worth; a tick false when it changed nothing (start out of range).
    virtual void ScrollPress(int direction);
    bool ScrollTick(int direction, int step);
    // Cursor strip: the left button places X, any other O.
    virtual void XWindowMouseDown(int button, double x);
    virtual void XWindowMouseMove(double x);
    void DrawHairline(double x);
    // Traces: press, move (measurement, then drag panning), release (click zoom).
    virtual void WaveMouseDownEvent(int index, int button, double x, double y);
    virtual void WaveMouseMoveEvent(int index, int button, double x, double y);
    virtual void WaveMouseUpEvent(int index, int button, double x, double y);
    void InstaOffClick();
    void FindNextClick();
    void FindPreviousClick();

    // ---- files, printing, names ----
    virtual void SaveCaptureFile();
    virtual void OpenCaptureFile();
    void PrintFormImage();
    virtual void PrintMenuClick();
    // Renames SignalLabel(index), index 0..7.
    void SignalLabelClick(int index);

protected:
    // True when Find may search the buffer: it holds a capture or a file, and
    // no capture is writing it.
    virtual bool BufferSearchable() const;
    // Fills RateList by MaxRateCode and selects the entry of RateCode.
    virtual void FillRateList();
    // Adds the texts of `rates` to RateList.
    void AddRateEntries(std::span<const Rate> rates);
    // Selects the RateList entry of RateCode among the listed `rates`
    // (running its Click); none when RateCode is not among them.
    void SelectRateEntry(std::span<const Rate> rates);
    // The start-up steps a program does its own way:
    // the start state of what only the program keeps, before the pods are listed;
    virtual void BeginStartUp() {}
    // what the window shows of the pod the start-up opened;
    virtual void ShowStartPod() {}
    // RateCode and MaxRateCode from the stored ones, the speed test first
    // when none was measured;
    virtual void ChooseStartRate();
    // the code a stored "Rate" or "MaxRate" reads as;
    virtual uint8_t StoredRateCode(double stored) const;
    // MaxSamples of the library's largest buffer size (bytes);
    virtual int32_t MaxSamplesOf(uint32_t maxBufferSize) const;
    // NumberOfSamples (within MaxSamples) and the buffer made for it;
    virtual void MakeStartBuffer();
    // the start state of the trigger and clock controls;
    virtual void ResetStartControls();
    // the program's last steps, before the start-up counts as done;
    virtual void FinishStartUp() {}
    // what follows once the start-up is done.
    virtual void StartUpDone() {}
    // The measurement mode chosen in "Cursor Insta-measure".
    display::MeasureMode InstaMode() const;
    // Draws the measurement at x over trace `index` (after a redraw).
    virtual void InstaMeasure(int index, double x);
    // Byte mode: the byte at x, a tick in every logic trace and the byte
    // printed in `pointed` (after a redraw).
    void MeasureByte(toolkit::PictureBox &pointed, double x);
    // The drag of a held trace after the measurement: here the pan.
    virtual void DragWave(int index, double x, double y);
    // Pans while the trace is held: once the pointer has moved 2 samples'
    // worth from the anchor; false when it has not.
    virtual bool DragPan(double x);
    // The release of an undragged press: left zooms in, right (without the
    // middle button) out, around the centre of the view.
    virtual void ClickZoom(int button, double x);
    // The label renamed by SignalLabelClick(index); none outside SignalLabel.
    QLabel *SignalLabelOf(int index) const;
    // Selects the pod list entry of a pod id from a file and opens that pod;
    // id 0 and ids not listed leave the pod alone. False when the rest of
    // the file is not to be restored.
    virtual bool ReselectPod(uint32_t id);
    // Selects each PodList entry of pod `id` (running the list's Click);
    // false when none is.
    bool SelectPodEntries(uint32_t id);
    // The pod id of the selected PodList entry (0 for "Demo").
    uint32_t SelectedPodId() const;
    // Shows "Could Not Read " and the file name.
    void ReportUnreadable(const QString &path);
    // Searches for the trigger buttons' sequence from the centre and centres
    // the view after it; beeps when there is none.
    void Find(bool forward);
    // The file name the Save and Open dialogs share.
    QString CaptureFileName;
    virtual toolkit::FileDialogRequest CaptureFileDialog(const QString &title) const;
    // Asks for a file name, fills the slots and writes them with `write`
    // (1: written whole); a failed write is reported.
    using CaptureWriter = std::function<int32_t(const CaptureFileSlots &, const std::string &)>;
    void SaveCaptureAs(const toolkit::FileDialogRequest &request, const CaptureWriter &write);
    // Writes the filled slots and the buffer in this program's file format.
    virtual int32_t WriteCaptureFile(const CaptureFileSlots &fields, const std::string &path);
    // The Open steps that differ between programs: the file's sample count
    // (false: not a readable file of this program), reading the file into
    // the buffer just made (false: not read; podId: the pod it was made with)
    // and putting the read settings into the window.
    virtual bool CaptureFileCount(const QString &path, uint32_t &count);
    // The header of a capture file of `kind` that holds every sample it
    // counts, read through the one safe open; false for any other file (then
    // Open must refuse it before anything changes).
    static bool ReadCompleteFileHead(const QString &path, CaptureKind kind, CaptureHeader &header);
    // The size list entry a file of `count` samples is read into; -1 for none.
    virtual int SizeEntryOfFile(uint32_t count) const;
    virtual bool ReadCaptureFile(const QString &path, uint32_t &podId);
    // The shared slots, then the view centred on the file's centre, the
    // data valid, the program's slots and the redraw.
    virtual void RestoreCaptureFile();
    // What every program restores alike: rate, search pattern, markers,
    // names, the rate list with all nine rates, zoom and trigger pictures.
    void RestoreSharedSlots();
    // The slots only this program restores.
    virtual void RestoreProgramSlots();
    // The Save slots that differ between programs (the rest is filled).
    virtual void FillProgramSlots(CaptureFileSlots &fields);
    const CaptureFileSlots &FileSlots() const { return fileSlots_; }
    CaptureFileSlots fileSlots_; // what the last Open read

    // Text of size list entry i (1, 2, ...).
    virtual QString SizeEntryText(int entry) const;
    // How many entries the size list offers, the entry (from 0) of a sample
    // count and the samples of an entry.
    virtual int SizeEntryCount() const;
    virtual int SizeEntryOfSamples(int32_t samples) const;
    virtual int32_t SizeEntrySamples(int index) const;
    // The trigger buttons that show TriggerConditions.
    virtual int TriggerButtonCount() const;
    virtual void PaintTriggerButton(int index);
    // Opens the pod of the given id as the library's current pod.
    void OpenPod(uint32_t id);
    // Fills the pod list with the pods present ("Demo" and demo mode when
    // there is none), selects its first entry and returns that pod's id (0
    // when none).
    uint32_t ListPods();
    // Closes the pod and opens the one of the selected PodList entry.
    void ReopenSelectedPod();
    // Clears the traces, replaces the buffer by one of size entry `index`
    // (all &HFF) and stores the size; false when it cannot be made (then
    // demo mode, no buffer).
    bool RemakeBuffer(int index);
    // Replaces the program's buffers by ones of NumberOfSamples (here the
    // one logic buffer, all &HFF); false when one cannot be made (see BufferMade).
    virtual bool MakeSampleBuffer();
    // Logs "Failed to Allocate Memory" and turns demo mode on when a buffer
    // could not be made; false then.
    bool BufferMade(const uint8_t *buffer);

private:
    toolkit::Services &services_;
    toolkit::SettingsStore settings_;
    Form1 *form_ = nullptr;
    int podListIndex_ = 0; // the entry of the pod in use
};

} // namespace quelb::instrument

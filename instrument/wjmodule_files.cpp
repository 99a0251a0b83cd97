// WJModule: capture files, printing and signal names.
#include "wjmodule.h"

#include "captureview.h"
#include "chosenfile.h"
#include "controls.h"
#include "form1.h"
#include "printwindow.h"
#include "signallabel.h"
#include "wait.h"
#include "windows1252.h"

#include "capture_format.h"

#include <quelbpod/quelbpod.h>

#include <QFile>
#include <QScrollBar>

namespace quelb::instrument {

namespace {

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

// The filters offer all files, text files and capture files, open on the capture filter and start
// from CaptureFileName, which both Save and Open set, so each dialog begins at the file last used
// by either.
toolkit::FileDialogRequest WJModule::CaptureFileDialog(const QString &title) const
{
    return {title, QStringLiteral("All Files (*.*);;Text Files(*.txt);;Capture Files (*.qdb)"),
            QStringLiteral("Capture Files (*.qdb)"), CaptureFileName};
}

void WJModule::ReportUnreadable(const QString &path)
{
    services_.messageBox(form_, QStringLiteral("Could Not Read ") + path);
}

// The writing goes through the virtual WriteCaptureFile, so a program with another file format
// overrides only that step and keeps the dialog and the slot filling of SaveCaptureAs.
void WJModule::SaveCaptureFile()
{
    SaveCaptureAs(CaptureFileDialog(QStringLiteral("Save As")),
                  [this](const CaptureFileSlots &fields, const std::string &path) {
                      return WriteCaptureFile(fields, path);
                  });
}

int32_t WJModule::WriteCaptureFile(const CaptureFileSlots &fields, const std::string &path)
{
    return SaveCaptureSlots(fields, path);
}

// Nothing is saved while a capture runs, since the capture is still writing the buffers and view
// state; a cancelled dialog (empty name) returns before CaptureFileName changes.
void WJModule::SaveCaptureAs(const toolkit::FileDialogRequest &request, const CaptureWriter &write)
{
    if (Capturing)
        return;
    const QString path = services_.saveFileName(form_, request);
    if (path.isEmpty())
        return;
    CaptureFileName = path;

    CaptureFileSlots fields;
    // Each name slot takes the text of SignalLabel k in Windows-1252; SignalLabelOf gives null
    // past the labels, so names must have no more entries than SignalLabel.
    for (size_t k = 0; k < fields.names.size(); ++k)
        fields.names[k] = toWindows1252(SignalLabelOf(static_cast<int>(k))->text().toStdString());
    fields.rateCode = RateCode;
    // The 32 trigger conditions start at FirstTriggerByte; RestoreSharedSlots copies them back
    // from the same offset.
    std::copy_n(TriggerConditions.begin(), 32, fields.bytes.begin() + CaptureFileSlots::FirstTriggerByte);
    // The view values are stored as unsigned 32-bit words, so a negative position keeps its bit
    // pattern; the last word is the pod in use, 0 for "Demo".
    fields.words = {0,
                   static_cast<uint32_t>(TriggerSample),
                   static_cast<uint32_t>(CenterSample),
                   static_cast<uint32_t>(SamplesPerPixel),
                   static_cast<uint32_t>(PixelsPerSample),
                   static_cast<uint32_t>(CursorX),
                   static_cast<uint32_t>(CursorO),
                   SelectedPodId()};
    // Filled last, so a program's override can replace any shared slot set above.
    FillProgramSlots(fields);
    // A capture the user believes saved must not be lost unnoticed.
    if (write(fields, localPath(path)) == 0)
        services_.messageBox(form_, QStringLiteral("Could Not Write ") + path);
}

// This program's own slots: the count of samples the capture actually filled (not the buffer
// length), the clock source as 1 internal or 0 external, and the trigger position scroll value.
void WJModule::FillProgramSlots(CaptureFileSlots &fields)
{
    fields.sampleCount = static_cast<uint32_t>(ValidSamples);
    fields.bytes[CaptureFileSlots::ClockByte] = form_->InternalCLK->isChecked() ? 1 : 0;
    fields.words[CaptureFileSlots::TriggerPosition] =
        static_cast<uint32_t>(form_->Acquisition.TriggerPositionScroll->value());
}

// Matches against the entries the size list holds now; -1 makes Open refuse the file before
// anything changes.
int WJModule::SizeEntryOfFile(uint32_t count) const
{
    return SizeEntryForFile(count, form_->SizeList->count());
}

// Only headerSize(kind) bytes are read, so a shorter file gives a shorter span for decodeHeader to
// reject; the file is also refused unless its size holds every sample the header counts. `header`
// is written only on success.
bool WJModule::ReadCompleteFileHead(const QString &path, CaptureKind kind, CaptureHeader &header)
{
    QFile file;
    if (!toolkit::OpenChosenFile(file, path, QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(static_cast<qint64>(headerSize(kind)));
    const auto read = decodeHeader(
        std::span(reinterpret_cast<const uint8_t *>(head.constData()), static_cast<size_t>(head.size())), kind);
    if (!read || !holdsCountedSamples(kind, static_cast<uint64_t>(file.size()), read->sampleCount))
        return false;
    header = *read;
    return true;
}

bool WJModule::CaptureFileCount(const QString &path, uint32_t &count)
{
    CaptureHeader header;
    if (!ReadCompleteFileHead(path, CaptureKind::Logic, header))
        return false;
    count = header.sampleCount;
    return true;
}

// The order matters: refuse during a capture, claim the long operation, ask for the file, check
// its count and size entry, remake the buffer, yield once, read, then restore.
void WJModule::OpenCaptureFile()
{
    // The size list frees the buffer a running capture writes into; the yield
    // below must not let a capture or another long operation start.
    if (Capturing)
        return;
    // When another long operation is running, started() is false and Open returns without asking
    // for a file.
    const toolkit::LongOperation open;
    if (!open.started())
        return;
    const QString chosen = services_.openFileName(form_, CaptureFileDialog(QStringLiteral("Open")));
    if (chosen.isEmpty()) {
        ReportUnreadable(CaptureFileName);
        return;
    }
    CaptureFileName = chosen;

    // Everything that can refuse the file is checked before anything changes.
    uint32_t count = 0;
    if (!CaptureFileCount(chosen, count)) {
        ReportUnreadable(chosen);
        return;
    }
    const int entry = SizeEntryOfFile(count);
    if (entry < 0) {
        ReportUnreadable(chosen);
        return;
    }
    // Selecting the entry runs SizeListClick as a user's click would, remaking LogicBuffer for the
    // file's size; a null buffer afterwards means it could not be made.
    toolkit::selectAndRun(form_->SizeList, entry, [this] { SizeListClick(); });
    if (LogicBuffer == nullptr) {
        ReportUnreadable(chosen);
        return;
    }
    // The long operation held above keeps a capture or a second Open from starting during this
    // yield.
    toolkit::yieldOnce();

    uint32_t podId = 0;
    if (!ReadCaptureFile(chosen, podId)) {
        ReportUnreadable(chosen);
        return;
    }
    if (ReselectPod(podId))
        RestoreCaptureFile();
}

// OpenCaptureSlots returns a negative value when the file is not read; only then are
// NumberOfSamples, the kept slots and the pod id left unchanged.
bool WJModule::ReadCaptureFile(const QString &path, uint32_t &podId)
{
    CaptureFileSlots read;
    // The buffer was made for the count checked before. A file changed since
    // (a larger count, fewer samples) is not read whole, and so refused.
    if (OpenCaptureSlots(read, localPath(path)) < 0)
        return false;
    NumberOfSamples = static_cast<int32_t>(read.sampleCount);
    fileSlots_ = read;
    podId = read.words[CaptureFileSlots::PodId];
    return true;
}

// Only a nonzero id that matches a PodList entry changes the selection, and the pod is reopened
// only once the start-up is done.
bool WJModule::ReselectPod(uint32_t id)
{
    // A file made in demo mode (id 0) leaves the pod alone.
    if (id != 0 && SelectPodEntries(id) && InitDone)
        ReopenSelectedPod();
    return true;
}

// The shared slots set CenterSample and the zoom first, so the centring uses the file's zoom;
// DataValid is set before the program's slots and the redraw.
void WJModule::RestoreCaptureFile()
{
    RestoreSharedSlots();
    CenterDisplayOn(CenterSample);
    DataValid = true;
    RestoreProgramSlots();
    RefreshDisplay();
}

void WJModule::RestoreProgramSlots()
{
    const uint32_t position = fileSlots_.words[CaptureFileSlots::TriggerPosition];
    // A stored position outside 10..90 opens at 10: 95 becomes 10, while 50 stays 50.
    form_->Acquisition.TriggerPositionScroll->setValue(position < 10 || position > 90 ? 10 : static_cast<int>(position));
    ValidSamples = NumberOfSamples;
    // Byte 1 checks InternalCLK and runs its Click; any other value selects the external clock.
    if (fileSlots_.bytes[CaptureFileSlots::ClockByte] == 1)
        toolkit::checkAndRun(form_->InternalCLK, [this] { InternalCLKClick(); });
    else
        toolkit::checkAndRun(form_->ExternalCLK, [this] { ExternalCLKClick(); });
}

void WJModule::RestoreSharedSlots()
{
    const CaptureFileSlots &file = fileSlots_;
    RateCode = file.rateCode;
    std::copy_n(file.bytes.begin() + CaptureFileSlots::FirstTriggerByte, 32, TriggerConditions.begin());
    TriggerSample = file.word(CaptureFileSlots::TriggerSample);
    CenterSample = file.word(CaptureFileSlots::CenterSample);
    CursorX = file.word(CaptureFileSlots::CursorX);
    CursorO = file.word(CaptureFileSlots::CursorO);
    for (size_t k = 0; k < file.names.size(); ++k)
        SignalLabelOf(static_cast<int>(k))->setText(QString::fromStdString(fromWindows1252(file.names[k])));

    // The list is refilled from the whole Rates table rather than by MaxRateCode, so the file's
    // rate can be selected even when it is faster than the rate the pod measured.
    form_->RateList->clear();
    AddRateEntries(Rates);
    SelectRateEntry(Rates);

    // A zoom the buttons cannot make (0 samples per column and columns per
    // sample, or absurd values) opens at the start-up zoom.
    const int32_t s = file.word(CaptureFileSlots::SamplesPerPixel);
    const int32_t p = file.word(CaptureFileSlots::PixelsPerSample);
    const bool usable = UsableFileZoom(s, p);
    ScaleP = usable ? s : 2;
    SubScale = usable ? p : 0;
    display::ReadZoomMirrors(*this);

    // Only entries at or below Fall are repainted; the other buttons keep their current picture.
    for (int i = 0; i < 32; ++i)
        if (TriggerConditions[i] <= Fall)
            PaintTriggerButton(i);
}

void WJModule::PrintFormImage()
{
    // Printing waits through the module's Delay.
    toolkit::PrintFormImage(services_, form_, [this](int ms) { Delay(ms); });
}

void WJModule::PrintMenuClick()
{
    toolkit::PrintWithDialog(services_, form_, [this](int ms) { Delay(ms); });
}

// Null for an index outside SignalLabel, which makes SignalLabelClick ignore it.
QLabel *WJModule::SignalLabelOf(int index) const
{
    if (index < 0 || index >= static_cast<int>(form_->SignalLabel.size()))
        return nullptr;
    return form_->SignalLabel[index];
}

void WJModule::SignalLabelClick(int index)
{
    if (QLabel *label = SignalLabelOf(index))
        toolkit::RenameSignal(services_, form_, label);
}

} // namespace quelb::instrument

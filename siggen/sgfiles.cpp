// The generator's capture files: its slots of the logic capture file and
// where its Open differs from the logic analyzer's.
#include "capture_format.h"
#include "capturesettings.h"
#include "controls.h"
#include "generatorrules.h"
#include "ratecodes.h"
#include "sgform.h"
#include "sgmodule.h"

namespace quelb::siggen {

using instrument::CaptureFileSlots;

namespace {
// Setting bytes 1 and 2: the flags byte and the loop.
constexpr size_t FlagsByteSlot = 0;
constexpr size_t LoopByteSlot = 1;
} // namespace

void SGModule::FillProgramSlots(CaptureFileSlots &fields)
{
    fields.sampleCount = static_cast<uint32_t>(NumberOfSamples);
    fields.bytes[FlagsByteSlot] = FlagsByte(GenerateTrigger, window_->CLKRise->isChecked());
    fields.bytes[LoopByteSlot] = window_->TLoop->checkState() == Qt::Checked ? 1 : 0;
}

bool SGModule::CaptureFileCount(const QString &path, uint32_t &count)
{
    // Only the nine rates can be generated.
    CaptureHeader header;
    if (!ReadCompleteFileHead(path, CaptureKind::Logic, header) || numtext::rateMsps(header.rateCode) == 0)
        return false;
    count = header.sampleCount;
    return true;
}

int SGModule::SizeEntryOfFile(uint32_t count) const
{
    return SizeEntryForCount(count, window_->SizeList->count());
}

bool SGModule::ReadCaptureFile(const QString &path, uint32_t &podId)
{
    // The buffer keeps its allocated length: a shorter file leaves &HFF
    // after its samples, and buffer, generated length and display agree.
    const int32_t allocated = NumberOfSamples;
    const bool read = WJModule::ReadCaptureFile(path, podId);
    NumberOfSamples = allocated;
    // The rate was checked before; this refuses a file changed since.
    return read && numtext::rateMsps(FileSlots().rateCode) != 0;
}

bool SGModule::ReselectPod(uint32_t id)
{
    // A file made in demo mode (id 0) selects the "Demo" entry.
    SelectPodEntries(id);
    if (!InitDone)
        return true;
    // The pod the file was made with, or the one in use, opened anew; without
    // it the window is left as it was (the samples are read).
    ReopenSelectedPod();
    return LastResult != 0;
}

void SGModule::RestoreProgramSlots()
{
    const CaptureFileSlots &file = FileSlots();
    window_->TLoop->setCheckState(file.bytes[LoopByteSlot] != 0 ? Qt::Checked : Qt::Unchecked);
    GenerateTrigger = file.bytes[FlagsByteSlot];
    window_->TrigSetting[0]->setIcon(window_->TriggerPicture(StartConditionPicture(GenerateTrigger)));
    if ((GenerateTrigger & ClkRiseBit) != 0)
        toolkit::checkAndRun(window_->CLKRise, [this] { CLKRiseClick(); });
    else
        toolkit::checkAndRun(window_->CLKFall, [this] { CLKFallClick(); });
}

} // namespace quelb::siggen

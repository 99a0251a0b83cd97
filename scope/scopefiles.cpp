// The oscilloscope's capture files: the mixed-signal procedures, after a hold
// that ends the capture writing the buffers, with its own size list and
// trigger edge codes.
#include "scopeform.h"
#include "scopemodule.h"
#include "scoperules.h"

namespace quelb::scope {

void ScopeModule::SaveCaptureFile()
{
    HoldCaptureForChange();
    MsoModule::SaveCaptureFile();
}

void ScopeModule::OpenCaptureFile()
{
    HoldCaptureForChange();
    MsoModule::OpenCaptureFile();
}

void ScopeModule::ExportCaptureText()
{
    HoldCaptureForChange();
    MsoModule::ExportCaptureText();
}

int ScopeModule::SizeEntryOfFile(uint32_t count) const
{
    return SizeEntryHolding(count, scopeForm().SizeList->count());
}

uint8_t ScopeModule::AnalogModeFromFile(uint8_t stored) const
{
    return AnalogModeOfScopeFile(stored);
}

} // namespace quelb::scope

#pragma once
// The waveform editor's commands on the edit selection, over the pod
// library's editing calls on its current buffer. No widgets: the window
// redraws after each command.
#include <cstdint>
#include <span>

namespace quelb::siggen {

// The edit selection and the clipboard's length, shared by the window and
// the Create Clock / Create Pulse dialogs.
struct EditState {
    int32_t SelectionStart = 0;
    int32_t SelectionEnd = 0;           // may lie below SelectionStart
    int16_t SelectedChannel = 0;
    bool SelectTool = false;            // true: Select tool; false: Zoom-and-Scroll tool
    bool HighlightAllChannels = false;  // the band on all eight signals
    int32_t ClipboardLength = 0;        // samples taken by the last Copy
};

// Limits both ends of the selection to 0..numberOfSamples - 1 and keeps them.
void ClampSelection(EditState &edit, int32_t numberOfSamples);
// Saves the selection to "undo", then sets (level true) or clears its signal.
void SetSelectionLevel(EditState &edit, int32_t numberOfSamples, bool level);
// Copies all eight signals of the selection to "copy".
void CopySelection(EditState &edit);
// Pastes "copy" at SelectionStart after saving what it will cover to "undo";
// SelectionEnd becomes the sample after the pasted block.
void PasteAtSelection(EditState &edit, int32_t numberOfSamples);
void SelectEntireWave(EditState &edit, int32_t numberOfSamples);

// Makes `signal` of the pattern a clock of `period` seconds at `samplePeriod`
// seconds a sample, starting low (high when inverted). Written with the
// pattern's shared accesses, so a loop may be playing it.
void WriteClock(std::span<uint8_t> pattern, int signal, double period, double samplePeriod, bool invert);
// Saves the whole pattern (the library's current buffer) to "undo", then
// writes the clock on the selected signal. The selection is not touched.
void CreateClock(const EditState &edit, std::span<uint8_t> pattern, double period, double samplePeriod, bool invert);
// Saves the pulse's samples to "undo", writes them at the level (a pulse that
// ends past the buffer writes nothing) and moves the selection past it.
void CreatePulse(EditState &edit, int32_t start, int32_t end, int32_t next, bool high);

// The sample count of the range stored in the scratch file "copy" of the
// current directory, 0 when it is missing, a link, or its range does not fit
// a buffer of `capacity` samples.
int64_t StoredCopyLength(int64_t capacity);

} // namespace quelb::siggen

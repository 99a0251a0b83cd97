// Exported pattern-editing calls: thin wrappers over pattern_editing.h.
#include "generator/generator_state.h"
#include "generator/pattern_editing.h"
#include "library_state.h"

#include <quelbpod/quelbpod.h>

using namespace quelb::generator;

extern "C" {

// 1 when the index lies inside the current pattern and the sample was stored, 0 otherwise; an
// empty pattern refuses every index.
QUELBPOD_API int32_t SetData(uint32_t index, uint8_t value) { return setData(currentPattern(), index, value) ? 1 : 0; }

QUELBPOD_API int32_t SetBlockData(uint32_t a, uint32_t b, uint8_t signal, uint8_t level)
{
    // Any nonzero level sets the signal's bit; zero clears it.
    return setBlockData(currentPattern(), a, b, signal, level != 0) ? 1 : 0;
}

QUELBPOD_API int32_t SaveUndo(int32_t first, int32_t last)
{
    return saveRange(currentPattern(), kUndoFile, first, last) ? 1 : 0;
}

QUELBPOD_API int32_t Undo(void) { return static_cast<int32_t>(restoreRange(currentPattern(), kUndoFile)); }

QUELBPOD_API int32_t Copy(int32_t first, int32_t last)
{
    return saveRange(currentPattern(), kCopyFile, first, last) ? 1 : 0;
}

QUELBPOD_API int32_t Paste(int32_t position)
{
    return static_cast<int32_t>(pasteRange(currentPattern(), kCopyFile, position));
}

QUELBPOD_API int32_t ChangeBufferLength(uint32_t length)
{
    // The limit is the current buffer's capacity, read at the time of the call; a length that
    // passes restarts the loop at its first sample.
    const uint32_t patternLength = quelb::state().buffers.capacity.load(std::memory_order_acquire);
    return generatorState().loop.change(length, patternLength) ? 1 : 0;
}

} // extern "C"

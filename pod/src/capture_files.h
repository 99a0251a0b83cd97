#pragma once
// Saving and opening capture files on given sample spans. A file is outside
// input: nothing is written past the spans, and a file too short for its
// header changes nothing.
#include "capture_format.h"

#include <optional>
#include <span>

namespace quelb {

// Writes the header and the whole spans (the analog span only for a Mixed
// file). False when the file cannot be created or written whole.
bool saveCapture(const char *path, CaptureKind kind, const CaptureHeader &header,
                 std::span<const uint8_t> logic, std::span<const uint8_t> analog);

struct OpenedCapture {
    CaptureHeader header;
    uint32_t logicRead = 0;
    uint32_t analogRead = 0;
};

// Reads the header, then the samples: a Raw file as many as fit `logic`, the
// others as many as their count says, but never more than the spans hold or
// the file delivers. Nothing (and no span touched) when the file cannot be
// opened or samplesInFile refuses its size.
std::optional<OpenedCapture> openCapture(const char *path, CaptureKind kind,
                                         std::span<uint8_t> logic, std::span<uint8_t> analog);

struct StoredCount {
    bool opened = false;
    std::optional<uint32_t> count; // nothing when the file ends before it
};
StoredCount readStoredCount(const char *path);

// Writes the text export of the samples between the two cursors. False when
// the spans are empty or the file cannot be created or written whole.
bool saveTextExport(const char *path, const TextExportHeader &header, uint32_t cursorA,
                    uint32_t cursorB, std::span<const uint8_t> logic,
                    std::span<const uint8_t> analog);

} // namespace quelb

/*
 * Moves capture headers and sample spans between files and memory. A save encodes the header and
 * writes it with the spans through a ReplacingFile that takes effect only on commit. An open
 * checks the file size with samplesInFile and decodes the header before any sample reaches the
 * caller's spans. The text export formats the samples between two cursors in chunks.
 */
#include "capture_files.h"

#include "file_io.h"

#include <algorithm>

namespace quelb {
namespace {

constexpr size_t kTextChunkBytes = size_t{1} << 20;

} // namespace

bool saveCapture(const char *path, CaptureKind kind, const CaptureHeader &header,
                 std::span<const uint8_t> logic, std::span<const uint8_t> analog)
{
    ReplacingFile file(path);
    if (!file.isOpen())
        return false;
    const std::vector<uint8_t> head = encodeHeader(header, kind);
    file.write(head);
    file.write(logic);
    if (kind == CaptureKind::Mixed)
        file.write(analog);
    return file.commit();
}

std::optional<OpenedCapture> openCapture(const char *path, CaptureKind kind,
                                         std::span<uint8_t> logic, std::span<uint8_t> analog)
{
    const InputFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    const auto stored = samplesInFile(kind, file.size());
    if (!stored)
        return std::nullopt;
    std::vector<uint8_t> head(headerSize(kind));
    // decodeHeader gets only the bytes actually read, so a short file gives it a shorter span
    // rather than zero padding.
    const auto header = decodeHeader(std::span(head).first(file.readAt(0, head)), kind);
    if (!header)
        return std::nullopt;

    OpenedCapture opened{*header};
    // The samples read are capped by the logic span, by the header's count except for Raw, and by
    // the analog span for Mixed; e.g. 1000 stored, 800 in the header and a 900-byte span read 800.
    size_t wanted = std::min<uint64_t>(*stored, logic.size());
    if (kind != CaptureKind::Raw)
        wanted = std::min<size_t>(wanted, header->sampleCount);
    if (kind == CaptureKind::Mixed)
        wanted = std::min(wanted, analog.size());
    const uint64_t logicOffset = head.size();
    opened.logicRead = static_cast<uint32_t>(file.readAt(logicOffset, logic.first(wanted)));
    if (kind == CaptureKind::Mixed)
        opened.analogRead =
            static_cast<uint32_t>(file.readAt(logicOffset + *stored, analog.first(wanted)));
    return opened;
}

StoredCount readStoredCount(const char *path)
{
    const InputFile file(path);
    StoredCount stored{file.isOpen(), std::nullopt};
    uint8_t start[kSampleCountOffset + 4];
    stored.count = decodeSampleCount(std::span(start).first(file.readAt(0, start)));
    return stored;
}

bool saveTextExport(const char *path, const TextExportHeader &header, uint32_t cursorA,
                    uint32_t cursorB, std::span<const uint8_t> logic,
                    std::span<const uint8_t> analog)
{
    const auto range = exportRange(
        cursorA, cursorB, static_cast<uint32_t>(std::min(logic.size(), analog.size())));
    if (!range)
        return false;
    ReplacingFile file(path);
    if (!file.isOpen())
        return false;
    std::string text;
    text.reserve(kTextChunkBytes + 64);
    appendTextHeader(text, header, *range);
    // The range includes its end sample, which is written with the last flag; text is flushed in
    // chunks of about 1 MiB so it never holds the whole export.
    for (uint32_t i = range->start;; ++i) {
        const bool last = i == range->end;
        appendSampleLine(text, i, logic[i], analog[i], last);
        if (last)
            break;
        if (text.size() >= kTextChunkBytes) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
    return file.commit();
}

} // namespace quelb

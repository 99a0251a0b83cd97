// The exported capture-file calls: they gather the caller's variables and
// the library's current buffers and hand them to the file code.
#include "quelbpod/quelbpod.h"

#include "capture_files.h"
#include "library_state.h"

#include <algorithm>
#include <type_traits>

namespace {

using quelb::CaptureHeader;
using quelb::CaptureKind;

// The caller's variables, one pointer each, as the calls receive them.
template <bool Writable>
struct Slots {
    template <typename T>
    using Ptr = std::conditional_t<Writable, T, const T> *;
    std::array<Ptr<char>, quelb::kSignalCount> names{};
    Ptr<uint8_t> rateCode = nullptr;
    Ptr<uint32_t> sampleCount = nullptr;
    std::array<Ptr<uint8_t>, quelb::kSettingByteCount> bytes{};
    std::array<Ptr<uint32_t>, quelb::kMaxSettingWords> words{};
    Ptr<uint8_t> lastByte = nullptr;
};

template <typename T>
T valueOf(const T *variable)
{
    return variable ? *variable : T{};
}

template <typename T>
void store(T *variable, T value)
{
    if (variable)
        *variable = value;
}

CaptureHeader gather(const Slots<false> &slots)
{
    CaptureHeader header;
    for (size_t k = 0; k < header.names.size(); ++k)
        header.names[k] = quelb::nameField(slots.names[k]);
    header.rateCode = valueOf(slots.rateCode);
    header.sampleCount = valueOf(slots.sampleCount);
    for (size_t k = 0; k < header.bytes.size(); ++k)
        header.bytes[k] = valueOf(slots.bytes[k]);
    for (size_t k = 0; k < header.words.size(); ++k)
        header.words[k] = valueOf(slots.words[k]);
    header.lastByte = valueOf(slots.lastByte);
    return header;
}

void restore(const CaptureHeader &header, const Slots<true> &slots, CaptureKind kind)
{
    for (size_t k = 0; k < header.names.size(); ++k)
        if (slots.names[k])
            std::copy(header.names[k].begin(), header.names[k].end(), slots.names[k]);
    store(slots.rateCode, header.rateCode);
    if (kind == CaptureKind::Raw)
        return;
    store(slots.sampleCount, header.sampleCount);
    for (size_t k = 0; k < header.bytes.size(); ++k)
        store(slots.bytes[k], header.bytes[k]);
    for (size_t k = 0; k < quelb::settingWordCount(kind); ++k)
        store(slots.words[k], header.words[k]);
    if (kind == CaptureKind::Mixed)
        store(slots.lastByte, header.lastByte);
}

// The current buffers as spans; an absent buffer counts as empty, and a
// mixed-signal file needs both or neither.
struct CurrentBuffers {
    std::span<uint8_t> logic;
    std::span<uint8_t> analog;
};

CurrentBuffers currentBuffers(CaptureKind kind)
{
    const quelb::BufferState &buffers = quelb::state().buffers;
    const uint32_t capacity = buffers.capacity.load();
    uint8_t *logic = buffers.bufferStart.load();
    uint8_t *analog = buffers.scopeBufferStart.load();
    if (!logic || (kind == CaptureKind::Mixed && !analog))
        return {};
    return {std::span(logic, capacity), analog ? std::span(analog, capacity) : std::span<uint8_t>{}};
}

template <CaptureKind kind>
int32_t save(const Slots<false> &slots, const char *path) noexcept
{
    try {
        const CurrentBuffers current = currentBuffers(kind);
        return quelb::saveCapture(path, kind, gather(slots), current.logic, current.analog) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

template <CaptureKind kind>
int32_t open(const Slots<true> &slots, const char *path) noexcept
{
    try {
        const CurrentBuffers current = currentBuffers(kind);
        const auto opened = quelb::openCapture(path, kind, current.logic, current.analog);
        if (!opened)
            return 0;
        restore(opened->header, slots, kind);
        quelb::BufferState &buffers = quelb::state().buffers;
        if (kind == CaptureKind::Raw) {
            buffers.capacity = opened->logicRead;
            return static_cast<int32_t>(opened->logicRead);
        }
        // The valid length never exceeds the buffer, whatever the file claims.
        buffers.actualLength = static_cast<uint32_t>(
            std::min<size_t>(opened->header.sampleCount, current.logic.size()));
        return static_cast<int32_t>(kind == CaptureKind::Mixed ? opened->analogRead
                                                               : opened->logicRead);
    } catch (...) {
        return 0;
    }
}

int32_t saveText(const Slots<false> &slots, const char *path) noexcept
{
    try {
        quelb::TextExportHeader header;
        std::copy(slots.names.begin(), slots.names.end(), header.names.begin());
        header.rateCode = valueOf(slots.rateCode);
        header.podId = valueOf(slots.words[7]);
        const CurrentBuffers current = currentBuffers(CaptureKind::Mixed);
        return quelb::saveTextExport(path, header, valueOf(slots.words[5]),
                                     valueOf(slots.words[6]), current.logic, current.analog)
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

extern "C" {

int32_t SaveFileDataAndConfig(
    const char *name0, const char *name1, const char *name2, const char *name3,
    const char *name4, const char *name5, const char *name6, const char *name7,
    const uint8_t *rateCode, const uint32_t *sampleCount, const uint8_t *byte1,
    const uint8_t *byte2, const uint8_t *byte3, const uint8_t *byte4, const uint8_t *byte5,
    const uint8_t *byte6, const uint8_t *byte7, const uint8_t *byte8, const uint8_t *byte9,
    const uint8_t *byte10, const uint8_t *byte11, const uint8_t *byte12, const uint8_t *byte13,
    const uint8_t *byte14, const uint8_t *byte15, const uint8_t *byte16, const uint8_t *byte17,
    const uint8_t *byte18, const uint8_t *byte19, const uint8_t *byte20, const uint8_t *byte21,
    const uint8_t *byte22, const uint8_t *byte23, const uint8_t *byte24, const uint8_t *byte25,
    const uint8_t *byte26, const uint8_t *byte27, const uint8_t *byte28, const uint8_t *byte29,
    const uint8_t *byte30, const uint8_t *byte31, const uint8_t *byte32, const uint8_t *byte33,
    const uint8_t *byte34, const uint8_t *byte35, const uint32_t *word1, const uint32_t *word2,
    const uint32_t *word3, const uint32_t *word4, const uint32_t *word5, const uint32_t *word6,
    const uint32_t *word7, const uint32_t *word8, const char *path)
{
    return save<CaptureKind::Logic>(
        {.names = {name0, name1, name2, name3, name4, name5, name6, name7},
         .rateCode = rateCode,
         .sampleCount = sampleCount,
         .bytes = {byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10,
                    byte11, byte12, byte13, byte14, byte15, byte16, byte17, byte18, byte19,
                    byte20, byte21, byte22, byte23, byte24, byte25, byte26, byte27, byte28,
                    byte29, byte30, byte31, byte32, byte33, byte34, byte35},
         .words = {word1, word2, word3, word4, word5, word6, word7, word8}},
        path);
}

int32_t OpenFileDataAndConfig(
    char *name0, char *name1, char *name2, char *name3, char *name4, char *name5, char *name6,
    char *name7, uint8_t *rateCode, uint32_t *sampleCount, uint8_t *byte1, uint8_t *byte2,
    uint8_t *byte3, uint8_t *byte4, uint8_t *byte5, uint8_t *byte6, uint8_t *byte7,
    uint8_t *byte8, uint8_t *byte9, uint8_t *byte10, uint8_t *byte11, uint8_t *byte12,
    uint8_t *byte13, uint8_t *byte14, uint8_t *byte15, uint8_t *byte16, uint8_t *byte17,
    uint8_t *byte18, uint8_t *byte19, uint8_t *byte20, uint8_t *byte21, uint8_t *byte22,
    uint8_t *byte23, uint8_t *byte24, uint8_t *byte25, uint8_t *byte26, uint8_t *byte27,
    uint8_t *byte28, uint8_t *byte29, uint8_t *byte30, uint8_t *byte31, uint8_t *byte32,
    uint8_t *byte33, uint8_t *byte34, uint8_t *byte35, uint32_t *word1, uint32_t *word2,
    uint32_t *word3, uint32_t *word4, uint32_t *word5, uint32_t *word6, uint32_t *word7,
    uint32_t *word8, const char *path)
{
    return open<CaptureKind::Logic>(
        {.names = {name0, name1, name2, name3, name4, name5, name6, name7},
         .rateCode = rateCode,
         .sampleCount = sampleCount,
         .bytes = {byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10,
                    byte11, byte12, byte13, byte14, byte15, byte16, byte17, byte18, byte19,
                    byte20, byte21, byte22, byte23, byte24, byte25, byte26, byte27, byte28,
                    byte29, byte30, byte31, byte32, byte33, byte34, byte35},
         .words = {word1, word2, word3, word4, word5, word6, word7, word8}},
        path);
}

int32_t SaveFileDataAndConfig16(
    const char *name0, const char *name1, const char *name2, const char *name3,
    const char *name4, const char *name5, const char *name6, const char *name7,
    const uint8_t *rateCode, const uint32_t *sampleCount, const uint8_t *byte1,
    const uint8_t *byte2, const uint8_t *byte3, const uint8_t *byte4, const uint8_t *byte5,
    const uint8_t *byte6, const uint8_t *byte7, const uint8_t *byte8, const uint8_t *byte9,
    const uint8_t *byte10, const uint8_t *byte11, const uint8_t *byte12, const uint8_t *byte13,
    const uint8_t *byte14, const uint8_t *byte15, const uint8_t *byte16, const uint8_t *byte17,
    const uint8_t *byte18, const uint8_t *byte19, const uint8_t *byte20, const uint8_t *byte21,
    const uint8_t *byte22, const uint8_t *byte23, const uint8_t *byte24, const uint8_t *byte25,
    const uint8_t *byte26, const uint8_t *byte27, const uint8_t *byte28, const uint8_t *byte29,
    const uint8_t *byte30, const uint8_t *byte31, const uint8_t *byte32, const uint8_t *byte33,
    const uint8_t *byte34, const uint8_t *byte35, const uint32_t *word1, const uint32_t *word2,
    const uint32_t *word3, const uint32_t *word4, const uint32_t *word5, const uint32_t *word6,
    const uint32_t *word7, const uint32_t *word8, const uint32_t *word9, const uint32_t *word10,
    const uint32_t *word11, const uint32_t *word12, const uint32_t *word13,
    const uint8_t *lastByte, const char *path)
{
    return save<CaptureKind::Mixed>(
        {.names = {name0, name1, name2, name3, name4, name5, name6, name7},
         .rateCode = rateCode,
         .sampleCount = sampleCount,
         .bytes = {byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10,
                    byte11, byte12, byte13, byte14, byte15, byte16, byte17, byte18, byte19,
                    byte20, byte21, byte22, byte23, byte24, byte25, byte26, byte27, byte28,
                    byte29, byte30, byte31, byte32, byte33, byte34, byte35},
         .words = {word1, word2, word3, word4, word5, word6, word7, word8, word9, word10,
                    word11, word12, word13},
         .lastByte = lastByte},
        path);
}

int32_t OpenFileDataAndConfig16(
    char *name0, char *name1, char *name2, char *name3, char *name4, char *name5, char *name6,
    char *name7, uint8_t *rateCode, uint32_t *sampleCount, uint8_t *byte1, uint8_t *byte2,
    uint8_t *byte3, uint8_t *byte4, uint8_t *byte5, uint8_t *byte6, uint8_t *byte7,
    uint8_t *byte8, uint8_t *byte9, uint8_t *byte10, uint8_t *byte11, uint8_t *byte12,
    uint8_t *byte13, uint8_t *byte14, uint8_t *byte15, uint8_t *byte16, uint8_t *byte17,
    uint8_t *byte18, uint8_t *byte19, uint8_t *byte20, uint8_t *byte21, uint8_t *byte22,
    uint8_t *byte23, uint8_t *byte24, uint8_t *byte25, uint8_t *byte26, uint8_t *byte27,
    uint8_t *byte28, uint8_t *byte29, uint8_t *byte30, uint8_t *byte31, uint8_t *byte32,
    uint8_t *byte33, uint8_t *byte34, uint8_t *byte35, uint32_t *word1, uint32_t *word2,
    uint32_t *word3, uint32_t *word4, uint32_t *word5, uint32_t *word6, uint32_t *word7,
    uint32_t *word8, uint32_t *word9, uint32_t *word10, uint32_t *word11, uint32_t *word12,
    uint32_t *word13, uint8_t *lastByte, const char *path)
{
    return open<CaptureKind::Mixed>(
        {.names = {name0, name1, name2, name3, name4, name5, name6, name7},
         .rateCode = rateCode,
         .sampleCount = sampleCount,
         .bytes = {byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10,
                    byte11, byte12, byte13, byte14, byte15, byte16, byte17, byte18, byte19,
                    byte20, byte21, byte22, byte23, byte24, byte25, byte26, byte27, byte28,
                    byte29, byte30, byte31, byte32, byte33, byte34, byte35},
         .words = {word1, word2, word3, word4, word5, word6, word7, word8, word9, word10,
                    word11, word12, word13},
         .lastByte = lastByte},
        path);
}

int32_t SaveFileDataAndConfig16Text(
    const char *name0, const char *name1, const char *name2, const char *name3,
    const char *name4, const char *name5, const char *name6, const char *name7,
    const uint8_t *rateCode, const uint32_t *sampleCount, const uint8_t *byte1,
    const uint8_t *byte2, const uint8_t *byte3, const uint8_t *byte4, const uint8_t *byte5,
    const uint8_t *byte6, const uint8_t *byte7, const uint8_t *byte8, const uint8_t *byte9,
    const uint8_t *byte10, const uint8_t *byte11, const uint8_t *byte12, const uint8_t *byte13,
    const uint8_t *byte14, const uint8_t *byte15, const uint8_t *byte16, const uint8_t *byte17,
    const uint8_t *byte18, const uint8_t *byte19, const uint8_t *byte20, const uint8_t *byte21,
    const uint8_t *byte22, const uint8_t *byte23, const uint8_t *byte24, const uint8_t *byte25,
    const uint8_t *byte26, const uint8_t *byte27, const uint8_t *byte28, const uint8_t *byte29,
    const uint8_t *byte30, const uint8_t *byte31, const uint8_t *byte32, const uint8_t *byte33,
    const uint8_t *byte34, const uint8_t *byte35, const uint32_t *word1, const uint32_t *word2,
    const uint32_t *word3, const uint32_t *word4, const uint32_t *word5, const uint32_t *word6,
    const uint32_t *word7, const uint32_t *word8, const uint32_t *word9, const uint32_t *word10,
    const uint32_t *word11, const uint32_t *word12, const uint32_t *word13,
    const uint8_t *lastByte, const char *path)
{
    return saveText(
        {.names = {name0, name1, name2, name3, name4, name5, name6, name7},
         .rateCode = rateCode,
         .sampleCount = sampleCount,
         .bytes = {byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10,
                    byte11, byte12, byte13, byte14, byte15, byte16, byte17, byte18, byte19,
                    byte20, byte21, byte22, byte23, byte24, byte25, byte26, byte27, byte28,
                    byte29, byte30, byte31, byte32, byte33, byte34, byte35},
         .words = {word1, word2, word3, word4, word5, word6, word7, word8, word9, word10,
                    word11, word12, word13},
         .lastByte = lastByte},
        path);
}

int32_t SaveFileData(
    const char *name0, const char *name1, const char *name2, const char *name3,
    const char *name4, const char *name5, const char *name6, const char *name7,
    const uint8_t *rateCode, const char *path)
{
    return save<CaptureKind::Raw>(
        {.names = {name0, name1, name2, name3, name4, name5, name6, name7},
         .rateCode = rateCode},
        path);
}

int32_t OpenFileData(
    char *name0, char *name1, char *name2, char *name3, char *name4, char *name5, char *name6,
    char *name7, uint8_t *rateCode, const char *path)
{
    return open<CaptureKind::Raw>(
        {.names = {name0, name1, name2, name3, name4, name5, name6, name7},
         .rateCode = rateCode},
        path);
}

int32_t GetFileBufferSize(uint32_t *count, const char *path)
{
    try {
        const quelb::StoredCount stored = quelb::readStoredCount(path);
        if (!stored.opened)
            return 0;
        if (stored.count)
            store(count, *stored.count);
        return static_cast<int32_t>(stored.count ? *stored.count : valueOf(count));
    } catch (...) {
        return 0;
    }
}

} // extern "C"

// The exported capture-file calls: they gather the caller's variables and
// the library's current buffers and hand them to the file code.
#include "quelbpod/quelbpod.h"

#include "buffers.h"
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
    // Ptr<T> is T* for the open calls, which write back, and const T* for the save calls, which
    // only read.
    template <typename T>
    using Ptr = std::conditional_t<Writable, T, const T> *;
    // A slot the caller left null is treated as missing everywhere below: valueOf reads it as zero
    // and store skips it.
    std::array<Ptr<char>, quelb::kSignalCount> names{};
    Ptr<uint8_t> rateCode = nullptr;
    Ptr<uint32_t> sampleCount = nullptr;
    std::array<Ptr<uint8_t>, quelb::kSettingByteCount> bytes{};
    std::array<Ptr<uint32_t>, quelb::kMaxSettingWords> words{};
    Ptr<uint8_t> lastByte = nullptr;
};

// A null variable reads as a value-initialized T, so a caller may pass null for any setting it
// does not keep.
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

// Builds the file header from the caller's variables. Word slots a call did not fill stay null and
// are stored as zero, so a logic save writes zeros past word8.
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

// Reverses gather after an open. std::copy writes the whole name field, so each name buffer must
// hold header.names[k].size() chars. A Raw file restores only names and rate code, words stop at
// settingWordCount(kind), and only a Mixed open gets lastByte.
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

// A missing logic buffer, or a missing scope buffer for a Mixed file, gives two empty spans: a
// save then writes the header with no samples, and an open reads no samples.
CurrentBuffers currentBuffers(CaptureKind kind)
{
    // Only what is still allocated: a freed current buffer reads as absent.
    const quelb::BufferView logic = quelb::logicView();
    const quelb::BufferView analog = quelb::scopeView();
    if (!logic.data || (kind == CaptureKind::Mixed && !analog.data))
        return {};
    return {std::span(logic.data, logic.samples),
            analog.data ? std::span(analog.data, analog.samples) : std::span<uint8_t>{}};
}

// Exceptions stop here so none crosses the C boundary; a thrown error and a failed write both
// return 0, success returns 1.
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
        // openCapture fills the current buffers in place; the caller's variables change only after
        // a header was decoded.
        const auto opened = quelb::openCapture(path, kind, current.logic, current.analog);
        if (!opened)
            return 0;
        restore(opened->header, slots, kind);
        quelb::BufferState &buffers = quelb::state().buffers;
        // A Raw open ignores the header's sample count, so the bytes read become the new capacity
        // and the return value.
        if (kind == CaptureKind::Raw) {
            buffers.capacity = opened->logicRead;
            return static_cast<int32_t>(opened->logicRead);
        }
        // The valid length never exceeds the buffer, whatever the file claims.
        buffers.actualLength = static_cast<uint32_t>(
            std::min<size_t>(opened->header.sampleCount, current.logic.size()));
        // A Mixed open reports the analog bytes read, a Logic open the logic bytes; e.g. a header
        // count of 5000 with a 4096-sample logic buffer reads 4096 and sets actualLength to 4096.
        return static_cast<int32_t>(kind == CaptureKind::Mixed ? opened->analogRead
                                                               : opened->logicRead);
    } catch (...) {
        return 0;
    }
}

// The text export takes its cursors from word6 and word7 and the pod id from word8, and always
// uses the mixed-signal buffers, so it returns 0 when no scope buffer exists.
int32_t saveText(const Slots<false> &slots, const char *path) noexcept
{
    try {
        quelb::TextExportHeader header;
        // Unlike gather, the names go over as the caller's pointers, not as fixed header fields.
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

// The specified argument lists, written once. C is "const" for the calls
// that only read the variables and empty for the open calls.
#define QUELB_NAME_PARAMS(C) \
    C char *name0, C char *name1, C char *name2, C char *name3, C char *name4, C char *name5, \
    C char *name6, C char *name7
#define QUELB_BYTE_PARAMS(C) \
    C uint8_t *byte1, C uint8_t *byte2, C uint8_t *byte3, C uint8_t *byte4, C uint8_t *byte5, \
    C uint8_t *byte6, C uint8_t *byte7, C uint8_t *byte8, C uint8_t *byte9, \
    C uint8_t *byte10, C uint8_t *byte11, C uint8_t *byte12, C uint8_t *byte13, \
    C uint8_t *byte14, C uint8_t *byte15, C uint8_t *byte16, C uint8_t *byte17, \
    C uint8_t *byte18, C uint8_t *byte19, C uint8_t *byte20, C uint8_t *byte21, \
    C uint8_t *byte22, C uint8_t *byte23, C uint8_t *byte24, C uint8_t *byte25, \
    C uint8_t *byte26, C uint8_t *byte27, C uint8_t *byte28, C uint8_t *byte29, \
    C uint8_t *byte30, C uint8_t *byte31, C uint8_t *byte32, C uint8_t *byte33, \
    C uint8_t *byte34, C uint8_t *byte35
#define QUELB_WORD_PARAMS8(C) \
    C uint32_t *word1, C uint32_t *word2, C uint32_t *word3, C uint32_t *word4, \
    C uint32_t *word5, C uint32_t *word6, C uint32_t *word7, C uint32_t *word8
// The mixed-signal calls take five more words than the logic ones.
#define QUELB_WORD_PARAMS13(C) \
    QUELB_WORD_PARAMS8(C), C uint32_t *word9, C uint32_t *word10, C uint32_t *word11, \
    C uint32_t *word12, C uint32_t *word13
#define QUELB_LOGIC_PARAMS(C) \
    QUELB_NAME_PARAMS(C), C uint8_t *rateCode, C uint32_t *sampleCount, QUELB_BYTE_PARAMS(C), \
    QUELB_WORD_PARAMS8(C), const char *path
// This order is the exported signature: names, rate code, sample count, bytes, words, lastByte for
// mixed-signal calls only, and the path last.
#define QUELB_MIXED_PARAMS(C) \
    QUELB_NAME_PARAMS(C), C uint8_t *rateCode, C uint32_t *sampleCount, QUELB_BYTE_PARAMS(C), \
    QUELB_WORD_PARAMS13(C), C uint8_t *lastByte, const char *path
#define QUELB_RAW_PARAMS(C) QUELB_NAME_PARAMS(C), C uint8_t *rateCode, const char *path

#define QUELB_NAMES {name0, name1, name2, name3, name4, name5, name6, name7}
#define QUELB_BYTES \
    {byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10, byte11, byte12, \
     byte13, byte14, byte15, byte16, byte17, byte18, byte19, byte20, byte21, byte22, byte23, \
     byte24, byte25, byte26, byte27, byte28, byte29, byte30, byte31, byte32, byte33, byte34, \
     byte35}
// Members left out of a designated initializer, such as words past word8 or lastByte here, stay
// null.
#define QUELB_LOGIC_SLOTS \
    {.names = QUELB_NAMES, .rateCode = rateCode, .sampleCount = sampleCount, .bytes = QUELB_BYTES, \
     .words = {word1, word2, word3, word4, word5, word6, word7, word8}}
#define QUELB_MIXED_SLOTS \
    {.names = QUELB_NAMES, .rateCode = rateCode, .sampleCount = sampleCount, .bytes = QUELB_BYTES, \
     .words = {word1, word2, word3, word4, word5, word6, word7, word8, word9, word10, \
                word11, word12, word13}, \
     .lastByte = lastByte}
// A raw file carries only the names and the rate code.
#define QUELB_RAW_SLOTS {.names = QUELB_NAMES, .rateCode = rateCode}

extern "C" {

int32_t SaveFileDataAndConfig(QUELB_LOGIC_PARAMS(const))
{
    return save<CaptureKind::Logic>(QUELB_LOGIC_SLOTS, path);
}

int32_t OpenFileDataAndConfig(QUELB_LOGIC_PARAMS())
{
    return open<CaptureKind::Logic>(QUELB_LOGIC_SLOTS, path);
}

int32_t SaveFileDataAndConfig16(QUELB_MIXED_PARAMS(const))
{
    return save<CaptureKind::Mixed>(QUELB_MIXED_SLOTS, path);
}

int32_t OpenFileDataAndConfig16(QUELB_MIXED_PARAMS())
{
    return open<CaptureKind::Mixed>(QUELB_MIXED_SLOTS, path);
}

int32_t SaveFileDataAndConfig16Text(QUELB_MIXED_PARAMS(const))
{
    return saveText(QUELB_MIXED_SLOTS, path);
}

int32_t SaveFileData(QUELB_RAW_PARAMS(const))
{
    return save<CaptureKind::Raw>(QUELB_RAW_SLOTS, path);
}

int32_t OpenFileData(QUELB_RAW_PARAMS())
{
    return open<CaptureKind::Raw>(QUELB_RAW_SLOTS, path);
}

// Returns the sample count stored in the file and also writes it to count. When the file ends
// before that count, count is left as it was and its current value is returned; an unopenable file
// returns 0.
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


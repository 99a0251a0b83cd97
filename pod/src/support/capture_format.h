#pragma once
// Byte layouts of the capture files and the lines of the text export. Pure:
// no files, no library state. Every file is little-endian, without magic
// number, version or gaps, and its sample data run to the end of the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quelb {

enum class CaptureKind {
    Raw,   // names and rate code, then the logic samples
    Logic, // + count, 35 setting bytes, 8 words, then the logic samples
    Mixed, // + count, 35 setting bytes, 13 words, one byte, then logic and analog sections
};

inline constexpr size_t kSignalCount = 8;
inline constexpr size_t kNameFieldBytes = 20;
inline constexpr size_t kSettingByteCount = 35;
inline constexpr size_t kMaxSettingWords = 13;

using NameField = std::array<char, kNameFieldBytes>;

struct CaptureHeader {
    std::array<NameField, kSignalCount> names{};
    uint8_t rateCode = 0;
    uint32_t sampleCount = 0;
    std::array<uint8_t, kSettingByteCount> bytes{};
    std::array<uint32_t, kMaxSettingWords> words{}; // only the kind's first words are stored
    uint8_t lastByte = 0;
};

inline constexpr size_t kSampleCountOffset = kSignalCount * kNameFieldBytes + 1; // 161

size_t headerSize(CaptureKind kind);
size_t settingWordCount(CaptureKind kind);

// A shorter name is ended by zero bytes; a name of 20 bytes or more is cut to
// 20 and then has no terminating zero. A null name is stored as empty.
NameField nameField(const char *name);

std::vector<uint8_t> encodeHeader(const CaptureHeader &header, CaptureKind kind);
// Nothing when the bytes are too few for the kind's header.
std::optional<CaptureHeader> decodeHeader(std::span<const uint8_t> bytes, CaptureKind kind);

// The sample count of a Logic or Mixed file from its first bytes; nothing
// when they end before it.
std::optional<uint32_t> decodeSampleCount(std::span<const uint8_t> fileStart);

// The samples a file of `fileSize` bytes holds after its header, in each
// section: the mixed-signal writer always stores two whole buffers of equal
// length, so the file's size, not its stored count, tells where the analog
// section starts. Nothing when the size cannot hold the kind's header (and,
// for a Mixed file, two equal sections): opening such a file is refused.
std::optional<uint64_t> samplesInFile(CaptureKind kind, uint64_t fileSize);

// Whether opening a Logic or Mixed file of `fileSize` bytes whose header
// counts `count` samples reads every one of them into buffers of `count`.
// A program checks this before it makes those buffers, so that a file it
// cannot show whole is refused while its capture is still untouched.
bool holdsCountedSamples(CaptureKind kind, uint64_t fileSize, uint32_t count);

// The text export's sample range: the smaller and the larger of the two
// cursor settings, compared unsigned and kept inside a buffer of `capacity`
// samples. Nothing when the buffer is empty.
struct ExportRange {
    uint32_t start = 0;
    uint32_t end = 0;
};
std::optional<ExportRange> exportRange(uint32_t cursorA, uint32_t cursorB, uint32_t capacity);

struct TextExportHeader {
    std::array<const char *, kSignalCount> names{}; // whole zero-terminated names
    uint8_t rateCode = 0;
    uint32_t podId = 0;
};

// Appends the header lines (signal names, rate, sample count, pod id).
void appendTextHeader(std::string &out, const TextExportHeader &header, ExportRange range);
// Appends the line of sample `index`; the last line of a file has no
// trailing comma.
void appendSampleLine(std::string &out, uint32_t index, uint8_t logic, uint8_t analog, bool last);

} // namespace quelb

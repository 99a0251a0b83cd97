/*
 * Holds the fixed byte layouts of the capture headers and the text export's lines. encodeHeader
 * and decodeHeader walk the same order: eight name fields, the rate code, and then, for Logic and
 * Mixed, the sample count, setting bytes, the kind's words and the Mixed trailing byte. headerSize
 * and settingWordCount give each kind's lengths to both of them, and samplesInFile derives sample
 * counts from them. The text export builds its lines with appendDecimal and one cached table of
 * volt strings.
 */
#include "capture_format.h"

#include "little_endian.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace quelb {
namespace {

constexpr size_t kNamesBytes = kSignalCount * kNameFieldBytes; // 160

// The 256 analog counts as "%7.3f" volts (count × 0.078125 − 10), formatted
// once by the C library so rounding matches printf exactly.
using VoltsText = std::array<char, 8>;
// Built once on first call; every entry is exactly seven characters plus a zero, from "-10.000"
// for count 0 to " 9.922" padded to seven for count 255, which appendSampleLine relies on.
const std::array<VoltsText, 256> &voltsTexts()
{
    static const auto table = [] {
        std::array<VoltsText, 256> texts{};
        for (int count = 0; count < 256; ++count)
            std::snprintf(texts[count].data(), texts[count].size(), "%7.3f", count * 0.078125 - 10.0);
        return texts;
    }();
    return table;
}

void appendDecimal(std::string &out, int64_t value)
{
    // Twenty characters cover any int64 with its sign, so to_chars cannot run out of room here.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

} // namespace

// Raw is 161 bytes, Logic 160+1+4+35+32 = 232, and Mixed 160+1+4+35+52+1 = 253.
size_t headerSize(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Raw:
        return kNamesBytes + 1;
    case CaptureKind::Logic:
        return kNamesBytes + 1 + 4 + kSettingByteCount + 4 * 8;
    case CaptureKind::Mixed:
        return kNamesBytes + 1 + 4 + kSettingByteCount + 4 * 13 + 1;
    }
    return 0;
}

size_t settingWordCount(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Raw:
        return 0;
    case CaptureKind::Logic:
        return 8;
    case CaptureKind::Mixed:
        return 13;
    }
    return 0;
}

NameField nameField(const char *name)
{
    // The value-initialised array supplies the zero padding after a shorter name.
    NameField field{};
    if (name)
        std::memcpy(field.data(), name, strnlen(name, kNameFieldBytes));
    return field;
}

std::vector<uint8_t> encodeHeader(const CaptureHeader &header, CaptureKind kind)
{
    // Sized to the kind's header up front, so each write below lands inside it and the Mixed
    // trailing byte fills the final slot.
    std::vector<uint8_t> out(headerSize(kind));
    uint8_t *at = out.data();
    for (const NameField &name : header.names) {
        std::memcpy(at, name.data(), name.size());
        at += name.size();
    }
    *at++ = header.rateCode;
    if (kind == CaptureKind::Raw)
        return out;
    writeLe32(at, header.sampleCount);
    at += 4;
    at = std::copy(header.bytes.begin(), header.bytes.end(), at);
    for (size_t k = 0; k < settingWordCount(kind); ++k, at += 4)
        writeLe32(at, header.words[k]);
    if (kind == CaptureKind::Mixed)
        *at = header.lastByte;
    return out;
}

std::optional<CaptureHeader> decodeHeader(std::span<const uint8_t> bytes, CaptureKind kind)
{
    // Checking the whole header length once keeps every later read in range; bytes past the header
    // are ignored.
    if (bytes.size() < headerSize(kind))
        return std::nullopt;
    CaptureHeader header;
    const uint8_t *at = bytes.data();
    for (NameField &name : header.names) {
        std::memcpy(name.data(), at, name.size());
        at += name.size();
    }
    header.rateCode = *at++;
    if (kind == CaptureKind::Raw)
        return header;
    header.sampleCount = readLe32(at);
    at += 4;
    std::copy(at, at + kSettingByteCount, header.bytes.begin());
    at += kSettingByteCount;
    // Words beyond the kind's count stay zero in the returned header.
    for (size_t k = 0; k < settingWordCount(kind); ++k, at += 4)
        header.words[k] = readLe32(at);
    if (kind == CaptureKind::Mixed)
        header.lastByte = *at;
    return header;
}

std::optional<uint32_t> decodeSampleCount(std::span<const uint8_t> fileStart)
{
    // Needs bytes 161 to 164, just after the names and rate code.
    if (fileStart.size() < kSampleCountOffset + 4)
        return std::nullopt;
    return readLe32(fileStart.data() + kSampleCountOffset);
}

std::optional<uint64_t> samplesInFile(CaptureKind kind, uint64_t fileSize)
{
    const uint64_t header = headerSize(kind);
    if (fileSize < header)
        return std::nullopt;
    if (kind != CaptureKind::Mixed)
        return fileSize - header;
    // An odd remainder cannot split into equal logic and analog sections. For example, 253+2000
    // bytes gives 1000 samples each.
    if ((fileSize - header) % 2 != 0)
        return std::nullopt;
    return (fileSize - header) / 2;
}

bool holdsCountedSamples(CaptureKind kind, uint64_t fileSize, uint32_t count)
{
    const auto samples = samplesInFile(kind, fileSize);
    return samples && *samples >= count;
}

std::optional<ExportRange> exportRange(uint32_t cursorA, uint32_t cursorB, uint32_t capacity)
{
    if (capacity == 0)
        return std::nullopt;
    // Cursors may lie left of the capture (negative, so huge when unsigned)
    // or right of it; only samples that exist are listed.
    const uint32_t last = capacity - 1;
    // For example, cursors 4294967291 and 10 with capacity 100 give start 10 and end 99.
    return ExportRange{std::min(std::min(cursorA, cursorB), last),
                       std::min(std::max(cursorA, cursorB), last)};
}

void appendTextHeader(std::string &out, const TextExportHeader &header, ExportRange range)
{
    for (size_t k = 0; k < kSignalCount; ++k) {
        out += "Signal ";
        appendDecimal(out, static_cast<int64_t>(k));
        out += ": ";
        out += header.names[k] ? header.names[k] : "";
        out += "\r\n";
    }
    out += "Sample Rate: ";
    // Integer division, so rate code 25 prints as 2.
    appendDecimal(out, header.rateCode / 10);
    out += " Msps\r\nNumber Of Samples: ";
    appendDecimal(out, range.end - range.start);
    out += "\r\nPod ID: ";
    appendDecimal(out, static_cast<int32_t>(header.podId));
    out += "\r\n";
}

void appendSampleLine(std::string &out, uint32_t index, uint8_t logic, uint8_t analog, bool last)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    appendDecimal(out, index);
    out += ", ";
    // A value below 16 gets a leading space, so the field is always two characters wide: 0x0A
    // gives " A" and 0x3F gives "3F".
    out += logic < 16 ? ' ' : kHex[logic >> 4];
    out += kHex[logic & 15];
    out += ", ";
    out.append(voltsTexts()[analog].data(), 7);
    out += last ? "\r\n" : ",\r\n";
}

} // namespace quelb

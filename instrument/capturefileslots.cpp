#include "capturefileslots.h"

#include <quelbpod/quelbpod.h>

#include <cstring>
#include <utility>

namespace quelb::instrument {

namespace {

template <size_t... B, size_t... W>
int32_t save(const CaptureFileSlots &s, const std::array<std::array<char, 21>, 8> &names, const std::string &path,
             std::index_sequence<B...>, std::index_sequence<W...>)
{
    return SaveFileDataAndConfig(names[0].data(), names[1].data(), names[2].data(), names[3].data(),
                                 names[4].data(), names[5].data(), names[6].data(), names[7].data(),
                                 &s.rateCode, &s.sampleCount, &s.bytes[B]..., &s.words[W]..., path.c_str());
}

template <size_t... B, size_t... W>
int32_t open(CaptureFileSlots &s, std::array<std::array<char, 256>, 8> &names, const std::string &path,
             std::index_sequence<B...>, std::index_sequence<W...>)
{
    return OpenFileDataAndConfig(names[0].data(), names[1].data(), names[2].data(), names[3].data(),
                                 names[4].data(), names[5].data(), names[6].data(), names[7].data(),
                                 &s.rateCode, &s.sampleCount, &s.bytes[B]..., &s.words[W]..., path.c_str());
}

} // namespace

int32_t SaveCaptureSlots(const CaptureFileSlots &fields, const std::string &path)
{
    // A name is cut at 20 bytes and ends at its first NUL.
    std::array<std::array<char, 21>, 8> names{};
    for (size_t k = 0; k < 8; ++k)
        std::memcpy(names[k].data(), fields.names[k].data(), std::min<size_t>(fields.names[k].size(), 20));
    return save(fields, names, path, std::make_index_sequence<35>(), std::make_index_sequence<8>());
}

int32_t OpenCaptureSlots(CaptureFileSlots &fields, const std::string &path)
{
    std::array<std::array<char, 256>, 8> names{};
    // The library returns 0 both for a file it could not read and for one
    // of 0 samples; only a read file replaces the count (so a refused one
    // leaves a count no read delivers). It reads no more samples than the
    // buffer holds: a count beyond the buffer is not read whole either.
    constexpr uint32_t Unread = 0xFFFFFFFFu;
    CaptureFileSlots read = fields;
    read.sampleCount = Unread;
    const int32_t result = open(read, names, path, std::make_index_sequence<35>(), std::make_index_sequence<8>());
    if (result < 0 || static_cast<uint32_t>(result) != read.sampleCount)
        return -1;
    for (size_t k = 0; k < 8; ++k)
        read.names[k].assign(names[k].data(), strnlen(names[k].data(), 20));
    fields = read;
    return result;
}

bool UsableFileZoom(int32_t samplesPerPixel, int32_t pixelsPerSample)
{
    return (samplesPerPixel >= 1 && pixelsPerSample == 0) ||
           (samplesPerPixel == 0 && pixelsPerSample >= 1 && pixelsPerSample <= 128);
}

int SizeEntryForFile(uint32_t count, int entries)
{
    if (count >= 0x80000000u)
        return -1;
    const int64_t entry = count / 1000000;   // rounded up to the next million, minus one entry
    return entry < entries ? static_cast<int>(entry) : -1;
}

} // namespace quelb::instrument

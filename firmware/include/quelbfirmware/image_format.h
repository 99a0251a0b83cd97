#pragma once
// Layout of the pod's 8051 RAM images as this suite builds them: a jump at
// the reset vector to an idle loop, then an identification block that names
// the image's kind, variant and format version. The simulated pod recognises
// a downloaded image by this block; real firmware keeps the same block.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace quelb::firmware {

constexpr size_t kImageSize = 8192;
constexpr size_t kIdleLoopAddress = 0x0080;
constexpr size_t kIdOffset = 0x0100;
constexpr std::array<uint8_t, 8> kIdMagic = {'Q', 'L', 'B', 'I', 'M', 'A', 'G', 'E'};
constexpr uint8_t kFormatVersion = 1;
constexpr size_t kNameLength = 16;

enum class ImageKind : uint8_t {
    Capture = 1,       // variant: clock selector (1, 2, 4..9)
    MixedSignal = 2,
    Generator = 3,
    OldGenerator = 4,  // variant: generator type 0..4
    EepromService = 5,
    StaticIoA = 6,     // variant: flags AND 0x1C
    StaticIoB = 7,     // variant: flags AND 0x1C
    StaticIo = 8,      // variant: 0 default, 0x80 bit 7, 0x02 bit 1
    Unused = 9,
    Pwm = 10,
    Counter = 11,      // variant: 0 for "counter.bix", n for "counter<n>.bix"
    Spi = 12,
};

struct ImageId {
    ImageKind kind;
    uint8_t variant;
    uint8_t formatVersion = kFormatVersion;
    bool operator==(const ImageId &) const = default;
};

struct ImageEntry {
    ImageId id;
    std::string_view name;
};

// The 32 images the library carries, in the library's numbering (1..32).
constexpr std::array<ImageEntry, 32> kBuiltinImages = {{
    {{ImageKind::Capture, 2}, "capture-internal"},
    {{ImageKind::Capture, 1}, "capture-select1"},
    {{ImageKind::Capture, 4}, "capture-ext4"},
    {{ImageKind::Capture, 5}, "capture-ext5"},
    {{ImageKind::Capture, 6}, "capture-ext6"},
    {{ImageKind::Capture, 7}, "capture-ext7"},
    {{ImageKind::Capture, 8}, "capture-ext8"},
    {{ImageKind::Capture, 9}, "capture-ext9"},
    {{ImageKind::MixedSignal, 0}, "mixed-signal"},
    {{ImageKind::Generator, 0}, "generator"},
    {{ImageKind::OldGenerator, 0}, "old-generator0"},
    {{ImageKind::OldGenerator, 1}, "old-generator1"},
    {{ImageKind::OldGenerator, 2}, "old-generator2"},
    {{ImageKind::OldGenerator, 3}, "old-generator3"},
    {{ImageKind::OldGenerator, 4}, "old-generator4"},
    {{ImageKind::EepromService, 0}, "eeprom"},
    {{ImageKind::StaticIoA, 0}, "static-a0"},
    {{ImageKind::StaticIoA, 4}, "static-a4"},
    {{ImageKind::StaticIoA, 8}, "static-a8"},
    {{ImageKind::StaticIoA, 12}, "static-a12"},
    {{ImageKind::StaticIoA, 16}, "static-a16"},
    {{ImageKind::StaticIoB, 0}, "static-b0"},
    {{ImageKind::StaticIoB, 4}, "static-b4"},
    {{ImageKind::StaticIoB, 8}, "static-b8"},
    {{ImageKind::StaticIoB, 12}, "static-b12"},
    {{ImageKind::StaticIoB, 16}, "static-b16"},
    {{ImageKind::StaticIoB, 20}, "static-b20"},
    {{ImageKind::StaticIoB, 24}, "static-b24"},
    {{ImageKind::StaticIo, 0}, "static"},
    {{ImageKind::StaticIo, 0x80}, "static-bit7"},
    {{ImageKind::StaticIo, 0x02}, "static-bit1"},
    {{ImageKind::Unused, 0}, "unused"},
}};

// Image files the programs load by name.
constexpr std::array<ImageEntry, 8> kNamedImageFiles = {{
    {{ImageKind::Pwm, 0}, "pwm.bix"},
    {{ImageKind::Counter, 0}, "counter.bix"},
    {{ImageKind::Counter, 1}, "counter1.bix"},
    {{ImageKind::Counter, 2}, "counter2.bix"},
    {{ImageKind::Counter, 3}, "counter3.bix"},
    {{ImageKind::Counter, 4}, "counter4.bix"},
    {{ImageKind::Counter, 5}, "counter5.bix"},
    {{ImageKind::Spi, 0}, "spi.bix"},
}};

// Builds an image: LJMP to the idle loop (interrupts off, SJMP to itself),
// the identification block with the name, zeros (NOP) elsewhere.
inline std::array<uint8_t, kImageSize> buildImage(const ImageEntry &entry)
{
    std::array<uint8_t, kImageSize> image{};
    image[0] = 0x02; // LJMP addr16
    image[1] = static_cast<uint8_t>(kIdleLoopAddress >> 8);
    image[2] = static_cast<uint8_t>(kIdleLoopAddress);
    image[kIdleLoopAddress + 0] = 0xC2; // CLR EA
    image[kIdleLoopAddress + 1] = 0xAF;
    image[kIdleLoopAddress + 2] = 0x80; // SJMP $
    image[kIdleLoopAddress + 3] = 0xFE;
    uint8_t *block = image.data() + kIdOffset;
    std::memcpy(block, kIdMagic.data(), kIdMagic.size());
    block[8] = entry.id.formatVersion;
    block[9] = static_cast<uint8_t>(entry.id.kind);
    block[10] = entry.id.variant;
    std::memcpy(block + 12, entry.name.data(), std::min(entry.name.size(), kNameLength - 1));
    return image;
}

// The identification block of a RAM image, when it carries one.
inline std::optional<ImageId> identify(std::span<const uint8_t> ram)
{
    if (ram.size() < kIdOffset + 12)
        return std::nullopt;
    const uint8_t *block = ram.data() + kIdOffset;
    if (std::memcmp(block, kIdMagic.data(), kIdMagic.size()) != 0 || block[8] != kFormatVersion)
        return std::nullopt;
    return ImageId{static_cast<ImageKind>(block[9]), block[10], block[8]};
}

} // namespace quelb::firmware

/*
 * Checks the built-in firmware images: numbers 1 to 32 each give a distinct 8051 image that starts
 * with the idle program, and identify() maps each one to its kBuiltinImages entry. The image files
 * generated into the bin folder must identify the same way. RAM without the identifying block, or
 * with a different format version in it, must identify as nothing.
 */
#include "quelbfirmware/builtin_images.h"
#include "quelbfirmware/image_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

using namespace quelb::firmware;

namespace {

// Reset vector: LJMP 0x0080; at 0x0080: CLR EA; SJMP $.
void expectIdleImage(const uint8_t *image)
{
    const uint8_t reset[] = {0x02, 0x00, 0x80};
    const uint8_t idle[] = {0xC2, 0xAF, 0x80, 0xFE};
    EXPECT_EQ(std::memcmp(image, reset, sizeof reset), 0);
    EXPECT_EQ(std::memcmp(image + 0x80, idle, sizeof idle), 0);
}

TEST(FirmwareImages, ThirtyTwoDistinctIdentifiedImages)
{
    // Image numbers are 1-based, so 0 and 33 both lie just outside the range.
    EXPECT_EQ(builtinImage(0), nullptr);
    EXPECT_EQ(builtinImage(33), nullptr);
    std::set<std::vector<uint8_t>> distinct;
    for (int n = 1; n <= 32; ++n) {
        const uint8_t *image = builtinImage(n);
        ASSERT_NE(image, nullptr);
        expectIdleImage(image);
        const auto id = identify({image, kImageSize});
        ASSERT_TRUE(id.has_value()) << n;
        EXPECT_EQ(*id, kBuiltinImages[n - 1].id) << n;
        // Each image's bytes go into a set, so a final size of 32 shows that no two numbers share
        // contents.
        distinct.emplace(image, image + kImageSize);
    }
    EXPECT_EQ(distinct.size(), 32u);
    // Spot checks on two entries: number 16 is the EEPROM service image, and number 30 carries
    // variant 0x80.
    EXPECT_EQ(identify({builtinImage(16), kImageSize})->kind, ImageKind::EepromService);
    EXPECT_EQ(identify({builtinImage(30), kImageSize})->variant, 0x80);
}

TEST(FirmwareImages, ImageFilesAreGeneratedBesideThePrograms)
{
    for (const ImageEntry &entry : kNamedImageFiles) {
        // The path is relative to the working directory: one level up, then into bin.
        std::ifstream file("../bin/" + std::string(entry.name), std::ios::binary);
        ASSERT_TRUE(file) << entry.name;
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        ASSERT_EQ(bytes.size(), kImageSize);
        expectIdleImage(bytes.data());
        EXPECT_EQ(identify(bytes), entry.id) << entry.name;
    }
}

TEST(FirmwareImages, RamWithoutTheBlockIsUnknown)
{
    std::vector<uint8_t> ram(kImageSize, 0);
    EXPECT_FALSE(identify(ram).has_value());
    auto image = buildImage(kBuiltinImages[0]);
    // The test treats byte 8 of the identification block as the format version, so a version one
    // above kFormatVersion must make an otherwise valid image unknown.
    image[kIdOffset + 8] = kFormatVersion + 1;
    EXPECT_FALSE(identify(image).has_value());
}

} // namespace

/*
 * Tests libraryFolder and readImageFile. The folder must match that of the running test program,
 * and readImageFile(folder, name) must give contents only for regular files of at most 8192 bytes,
 * an empty file included.
 */
#include "pulses/image_file.h"
#include "scratch_directory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace quelb::pulses;

// The folder of the file that holds the library's code: here the test
// program itself, which carries the library's objects.
TEST(ImageFile, TheLibraryFolderHoldsTheLibrarysCode)
{
    const auto folder = libraryFolder();
    ASSERT_FALSE(folder.empty());
    // Both sides are made canonical so that links and relative forms compare equal; on Linux,
    // /proc/self/exe links to the running executable.
    EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST(ImageFile, ReadsOnlyRegularFilesThatFitThePodMemory)
{
    ScratchDirectory directory;
    const auto write = [](const char *name, size_t size) {
        std::ofstream(name, std::ios::binary) << std::string(size, '\x5A');
    };
    // 8192 bytes is the most that is accepted, and 8193 is one byte past it.
    write("full.bix", 8192);
    write("over.bix", 8193);
    write("empty.bix", 0);
    std::filesystem::create_directory("folder.bix");

    const auto full = readImageFile(directory.path(), "full.bix");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), 8192u);
    EXPECT_EQ(full->front(), 0x5A);
    // An empty file still gives a result, one of zero bytes.
    EXPECT_TRUE(readImageFile(directory.path(), "empty.bix"));
    EXPECT_FALSE(readImageFile(directory.path(), "over.bix"));
    EXPECT_FALSE(readImageFile(directory.path(), "missing.bix"));
    EXPECT_FALSE(readImageFile(directory.path(), "folder.bix"));
    EXPECT_FALSE(readImageFile({}, "full.bix")) << "no folder is not the current directory";
}

} // namespace

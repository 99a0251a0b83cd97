/*
 * Drives the library's pattern editing through its C calls. SetData and SetBlockData write into
 * the buffer that MakeBuffer installs; SaveUndo/Undo and Copy/Paste pass ranges through files
 * named "undo" and "copy", opened by relative name in the scratch directory that each test's
 * fixture provides. Each scratch file starts with two little-endian 32-bit words, the first and
 * last sample of the range, followed by the samples. The tests also write such files by hand, so
 * that ranges outside the buffer, short headers, symbolic links, FIFOs and devices can each be
 * shown to change nothing.
 */
#include "scratch_directory.h"

#include <quelbpod/quelbpod.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> fileBytes(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes first, then last, low byte first, followed by the samples; this is the layout the
// SaveUndo test reads back, where 0 and 65535 become 0,0,0,0,FF,FF,0,0.
void writeRangeFile(const char *name, int32_t first, int32_t last, const std::vector<uint8_t> &samples)
{
    std::ofstream out(name, std::ios::binary);
    for (int32_t word : {first, last})
        for (int shift = 0; shift < 32; shift += 8)
            out.put(static_cast<char>(static_cast<uint32_t>(word) >> shift));
    out.write(reinterpret_cast<const char *>(samples.data()), static_cast<std::streamsize>(samples.size()));
}

// A pattern installed as the library's current buffer, in a scratch directory.
class PatternEditing : public ::testing::Test {
protected:
    // The span views memory the library owns; filling it with 0,1,...,255,0,... makes any stray
    // write show up in a comparison.
    void useBuffer(uint32_t samples)
    {
        uint8_t *buffer = MakeBuffer(samples);
        ASSERT_NE(buffer, nullptr);
        pattern = std::span(buffer, samples);
        std::iota(pattern.begin(), pattern.end(), uint8_t{0});
    }
    // A test that frees the buffer itself clears the span, so the buffer is not deleted twice.
    void TearDown() override
    {
        if (!pattern.empty())
            DeleteBuffer(pattern.data());
    }
    std::vector<uint8_t> contents() const { return {pattern.begin(), pattern.end()}; }

    ScratchDirectory directory;
    std::span<uint8_t> pattern;
};

TEST_F(PatternEditing, SetDataStoresInsideTheBufferOnly)
{
    EXPECT_EQ(SetData(0, 0x5A), 0) << "no buffer yet";
    useBuffer(65536);
    EXPECT_EQ(SetData(65535, 0xA5), 1);
    EXPECT_EQ(pattern[65535], 0xA5);
    const auto before = contents();
    // An index equal to the size, or the largest 32-bit index, is refused without writing
    // anything.
    EXPECT_EQ(SetData(65536, 0x11), 0);
    EXPECT_EQ(SetData(0xFFFFFFFF, 0x11), 0);
    EXPECT_EQ(contents(), before);

    DeleteBuffer(pattern.data());
    pattern = {};
    EXPECT_EQ(SetData(0, 0x11), 0) << "a freed buffer is never written";
    EXPECT_EQ(SetBlockData(0, 1, 0, 1), 0);
}

TEST_F(PatternEditing, SetBlockDataSetsAndClearsOneSignalOverAnUnorderedRange)
{
    useBuffer(65536);
    std::fill(pattern.begin(), pattern.end(), 0x00);
    // The range is given from 10 down to 5, and samples 5 through 10 inclusive get signal 3
    // (0x08), so the order of the two ends does not matter.
    ASSERT_EQ(SetBlockData(10, 5, 3, 1), 1);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(pattern[i], (i >= 5 && i <= 10) ? 0x08 : 0x00) << "sample " << i;

    std::fill(pattern.begin(), pattern.end(), 0xFF);
    // Clearing signal 7 on the last sample alone turns 0xFF into 0x7F and leaves its neighbour as
    // it was.
    ASSERT_EQ(SetBlockData(65535, 65535, 7, 0), 1);
    EXPECT_EQ(pattern[65535], 0x7F);
    EXPECT_EQ(pattern[65534], 0xFF);
}

TEST_F(PatternEditing, SetBlockDataRefusesARangeOrSignalOutsideAndChangesNothing)
{
    useBuffer(65536);
    const auto before = contents();
    // An end at 65536 in either position, or signal 8, refuses the whole call; comparing the
    // contents shows that nothing was partly written.
    EXPECT_EQ(SetBlockData(0, 65536, 0, 1), 0);
    EXPECT_EQ(SetBlockData(65536, 0, 0, 0), 0);
    EXPECT_EQ(SetBlockData(0, 10, 8, 1), 0);
    EXPECT_EQ(contents(), before);
}

TEST_F(PatternEditing, SaveUndoLimitsTheRangeToTheBufferAndUndoRestoresIt)
{
    useBuffer(65536);
    // The range -5..1000000000 is cut to 0..65535, so the header records 0 and 65535 and the file
    // holds all 65536 samples.
    ASSERT_EQ(SaveUndo(-5, 1000000000), 1);
    const auto file = fileBytes("undo");
    ASSERT_EQ(file.size(), 8u + 65536u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0, 0}));
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), file.begin() + 8));

    const auto saved = contents();
    std::fill(pattern.begin(), pattern.end(), 0xEE);
    // Undo returns the number of samples it restored.
    EXPECT_EQ(Undo(), 65536);
    EXPECT_EQ(contents(), saved);
    std::fill(pattern.begin(), pattern.end(), 0xEE);
    EXPECT_EQ(Undo(), 65536) << "the file is kept for a second undo";
    EXPECT_EQ(contents(), saved);
}

TEST_F(PatternEditing, CopyOrdersItsRangeAndPasteIsCutAtTheBufferEnd)
{
    useBuffer(65536);
    // Copy(199, 100) stores the range ordered as 100..199: byte 0 is the low byte of the first
    // sample and byte 4 the low byte of the last, with 100 samples after them.
    ASSERT_EQ(Copy(199, 100), 1);
    const auto file = fileBytes("copy");
    ASSERT_EQ(file.size(), 8u + 100u);
    EXPECT_EQ(file[0], 100);
    EXPECT_EQ(file[4], 199);

    const auto source = std::vector<uint8_t>(pattern.begin() + 100, pattern.begin() + 200);
    EXPECT_EQ(Paste(1000), 100);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), pattern.begin() + 1000));

    // Of the 100 copied samples, only the 10 that fit before the end at 65536 are written, and the
    // return value counts just those.
    EXPECT_EQ(Paste(65536 - 10), 10);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 10, pattern.end() - 10));

    EXPECT_EQ(Paste(-7), 100) << "a position before the buffer pastes at sample 0";
    EXPECT_TRUE(std::equal(source.begin(), source.end(), pattern.begin()));
}

TEST_F(PatternEditing, MissingScratchFilesOrNoBufferChangeNothing)
{
    // Without a buffer, no scratch file is created at all.
    EXPECT_EQ(SaveUndo(0, 10), 0) << "nothing to save without a buffer";
    EXPECT_FALSE(std::filesystem::exists("undo"));
    EXPECT_EQ(Copy(0, 10), 0);
    EXPECT_FALSE(std::filesystem::exists("copy"));

    useBuffer(65536);
    const auto before = contents();
    // With a buffer but no scratch files, Undo and Paste both return 0.
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(Paste(0), 0);
    EXPECT_EQ(contents(), before);
}

// Scratch files outlive the program and are outside input: a leftover file
// whose range fits is used, one that does not fit changes nothing.
TEST_F(PatternEditing, LeftoverScratchFilesAreUsedOnlyWhenTheirRangeFits)
{
    useBuffer(65536);
    writeRangeFile("copy", 4, 6, {0xC1, 0xC2, 0xC3});
    // The leftover file's range 4..6 holds 3 samples, which land at 20 through 22.
    EXPECT_EQ(Paste(20), 3);
    EXPECT_EQ(pattern[20], 0xC1);
    EXPECT_EQ(pattern[22], 0xC3);

    const auto before = contents();
    struct Case {
        int32_t first, last;
    };
    // Each range lies at least partly outside the 65536-sample buffer; the last case writes
    // INT32_MIN as -2147483647 - 1 because the literal 2147483648 does not fit in int32_t.
    for (const Case c : {Case{0, 65536}, Case{-1, 5}, Case{70000, 65600}, Case{0, -2147483647 - 1}}) {
        writeRangeFile("copy", c.first, c.last, std::vector<uint8_t>(100, 0x77));
        writeRangeFile("undo", c.first, c.last, std::vector<uint8_t>(100, 0x77));
        EXPECT_EQ(Paste(0), 0) << c.first << ".." << c.last;
        EXPECT_EQ(Undo(), 0) << c.first << ".." << c.last;
    }
    EXPECT_EQ(contents(), before);

    // A 3-byte file is shorter than the 8-byte header.
    std::ofstream("undo", std::ios::binary) << "abc";
    EXPECT_EQ(Undo(), 0) << "a header cut short";
    EXPECT_EQ(contents(), before);
}

TEST_F(PatternEditing, ScratchFilesNeverFollowASymbolicLink)
{
    useBuffer(65536);
    // Both links below point at this regular file, whose contents must survive.
    std::ofstream("victim") << "keep me";
    std::filesystem::create_symlink("victim", "undo");
    std::filesystem::create_symlink("victim", "copy");
    EXPECT_EQ(SaveUndo(0, 100), 0);
    EXPECT_EQ(Copy(0, 100), 0);
    EXPECT_EQ(fileBytes("victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

    // "target" is a valid range file, yet reading it through the link must be refused, so sample 0
    // keeps the 0 that iota put there.
    writeRangeFile("target", 0, 3, {9, 9, 9, 9});
    std::filesystem::remove("undo");
    std::filesystem::create_symlink("target", "undo");
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(pattern[0], 0);
}

// A FIFO under the names (with or without a reader) or a device: no call
// waits on it, and each fails as for a missing file.
TEST_F(PatternEditing, ScratchNamesThatAreNoRegularFilesFailAtOnce)
{
    useBuffer(65536);
    const auto before = contents();
    for (const char *name : {"undo", "copy"})
        ASSERT_EQ(mkfifo(name, 0600), 0) << name;
    EXPECT_EQ(SaveUndo(0, 100), 0);
    EXPECT_EQ(Copy(0, 100), 0);
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(Paste(0), 0);

    // A reader on the FIFO lets a write open succeed: still no regular file.
    const int reader = ::open("copy", O_RDONLY | O_NONBLOCK);
    // A reader opened without blocking lets a writer's open of "copy" succeed, so Copy has to
    // reject the file for another reason.
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Copy(0, 100), 0);
    ::close(reader);

    for (const char *name : {"undo", "copy"}) {
        std::filesystem::remove(name);
        // Through the links, /dev/zero is a character device that would supply zeros without end;
        // reading it must fail as for a file that is not regular.
        std::filesystem::create_symlink("/dev/zero", name);
    }
    EXPECT_EQ(Undo(), 0);
    EXPECT_EQ(Paste(0), 0);
    EXPECT_EQ(contents(), before);
}

} // namespace

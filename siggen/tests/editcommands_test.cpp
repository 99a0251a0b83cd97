// The editor's commands over the library's editing calls, in a temporary
// current directory (the scratch files "undo" and "copy" live there).
#include "editcommands.h"
#include "waveformtools.h"

#include <quelbpod/quelbpod.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

using namespace quelb::siggen;

namespace {

// Buffer length for every test; the end-of-buffer cases count back from it.
constexpr int32_t Samples = 65536;

class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::filesystem::current_path();
        // A directory per process and test name keeps each test's "undo" and "copy" files apart
        // from other tests and other runs.
        dir = std::filesystem::temp_directory_path() /
              ("edit-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        buffer = MakeBuffer(Samples);
        // ASSERT in SetUp abandons the test, so no test body runs without a buffer.
        ASSERT_NE(buffer, nullptr);
        // A pattern where every sample differs from its neighbours.
        for (int32_t i = 0; i < Samples; ++i)
            buffer[i] = static_cast<uint8_t>(i * 7 + 3);
        // For example, samples 0, 1 and 37 hold 3, 10 and 6 (262 mod 256); this snapshot is what
        // changed() and Undo are checked against.
        before.assign(buffer, buffer + Samples);
    }

    void TearDown() override
    {
        DeleteBuffer(buffer);
        // The previous directory is restored before remove_all deletes the scratch directory.
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }

    std::vector<uint8_t> now() const { return {buffer, buffer + Samples}; }

    // The samples that differ from the pattern as it was at SetUp.
    std::vector<int32_t> changed() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < Samples; ++i)
            if (buffer[i] != before[static_cast<size_t>(i)])
                out.push_back(i);
        return out;
    }

    static void writeCopyFile(int32_t first, int32_t last, uint8_t value)
    {
        std::ofstream out("copy", std::ios::binary);
        // The header is first and last as 4-byte little-endian words, followed by last-first+1
        // bytes of value; for 1000..1499 that is 8 bytes plus 500. When first is greater than
        // last, no data bytes follow.
        for (int32_t word : {first, last})
            for (int i = 0; i < 4; ++i)
                out.put(static_cast<char>(static_cast<uint32_t>(word) >> (8 * i)));
        for (int32_t i = first; i <= last; ++i)
            out.put(static_cast<char>(value));
    }

    std::filesystem::path home, dir;
    uint8_t *buffer = nullptr;
    std::vector<uint8_t> before;
    // gtest builds a new fixture for each test, so every test starts from a default EditState.
    EditState edit;
};

} // namespace

TEST_F(EditCommands, SetLevelClampsOrdersAndTouchesOneSignal)
{
    // first..last are the samples expected to change; keptStart and keptEnd are the selection
    // afterwards. A leftward selection stays as given, while parts beyond the buffer are clamped
    // in the selection too.
    const struct { int32_t start, end; int16_t signal; bool level; int32_t first, last, keptStart, keptEnd; } cases[] = {
        {0, 0, 0, true, 0, 0, 0, 0},                // start-up selection: sample 0 of signal 0
        {900, 100, 3, false, 100, 900, 900, 100},   // dragged leftwards: the same samples as 100..900
        {100, 900, 3, false, 100, 900, 100, 900},
        {-50, -3, 5, true, 0, 0, 0, 0},             // wholly left of the buffer: sample 0 alone
        {Samples - 2, Samples + 40, 7, false, Samples - 2, Samples - 1, Samples - 2, Samples - 1},
    };
    for (const auto &c : cases) {
        // Each case starts from the SetUp pattern.
        std::copy(before.begin(), before.end(), buffer);
        edit.SelectionStart = c.start;
        edit.SelectionEnd = c.end;
        edit.SelectedChannel = c.signal;
        SetSelectionLevel(edit, Samples, c.level);
        EXPECT_EQ(edit.SelectionStart, c.keptStart) << c.start << ".." << c.end;
        EXPECT_EQ(edit.SelectionEnd, c.keptEnd) << c.start << ".." << c.end;
        const auto mask = static_cast<uint8_t>(1u << c.signal);
        for (int32_t i = 0; i < Samples; ++i) {
            const uint8_t was = before[static_cast<size_t>(i)];
            // Inside first..last only the signal's bit is set or cleared; every other sample must
            // equal the pattern.
            const uint8_t want = i >= c.first && i <= c.last ? (c.level ? was | mask : was & ~mask) : was;
            ASSERT_EQ(buffer[i], want) << "sample " << i << " of " << c.start << ".." << c.end;
        }
        // Undo brings back what was there; a second Undo changes nothing further.
        EXPECT_EQ(Undo(), c.last - c.first + 1);
        EXPECT_EQ(now(), before);
        Undo();
        EXPECT_EQ(now(), before);
    }
}

TEST_F(EditCommands, CopyThenPasteAndItsUndo)
{
    edit.SelectionStart = 19;
    edit.SelectionEnd = 10;
    CopySelection(edit);
    // The reversed selection 19..10 copies samples 10 to 19.
    EXPECT_EQ(edit.ClipboardLength, 10);
    EXPECT_TRUE(edit.HighlightAllChannels);

    edit.SelectionStart = 100;
    PasteAtSelection(edit, Samples);
    EXPECT_EQ(edit.SelectionStart, 100);
    EXPECT_EQ(edit.SelectionEnd, 110);
    std::vector<int32_t> want;
    for (int32_t i = 100; i < 110; ++i) {
        want.push_back(i);
        // Sample i receives what was at i-90, since 100..109 takes the copy of 10..19.
        EXPECT_EQ(buffer[i], before[static_cast<size_t>(i - 90)]);
    }
    EXPECT_EQ(changed(), want);
    Undo();
    EXPECT_EQ(now(), before);

    // Near the end only up to the last sample is written.
    edit.SelectionStart = Samples - 4;
    PasteAtSelection(edit, Samples);
    // SelectionEnd is not clamped, but only the four samples left in the buffer change.
    EXPECT_EQ(edit.SelectionEnd, Samples + 6);
    EXPECT_EQ(changed(), (std::vector<int32_t>{Samples - 4, Samples - 3, Samples - 2, Samples - 1}));
    Undo();
    EXPECT_EQ(now(), before);
}

TEST_F(EditCommands, ACopyLeftByAnEarlierRunIsPastedAndUndoneInFull)
{
    writeCopyFile(1000, 1499, 0x5A);
    edit.SelectionStart = 200;
    edit.SelectionEnd = 300;
    PasteAtSelection(edit, Samples);
    // The file was not made by CopySelection here, so ClipboardLength stays 0 and SelectionEnd
    // equals the start, yet all 500 stored bytes are pasted.
    EXPECT_EQ(edit.ClipboardLength, 0);
    EXPECT_EQ(edit.SelectionEnd, 200);
    const std::vector<int32_t> diff = changed();
    ASSERT_FALSE(diff.empty());
    EXPECT_EQ(diff.front(), 200);
    // Bounded with LE rather than EQ because pattern bytes that already equal 0x5A do not show up
    // in the diff.
    EXPECT_LE(diff.back(), 699);
    for (int32_t i = 200; i < 700; ++i)
        EXPECT_EQ(buffer[i], 0x5A);
    Undo();
    EXPECT_EQ(now(), before);
}

TEST_F(EditCommands, StoredCopyLengthIsCheckedLikeTheLibraryChecksIt)
{
    EXPECT_EQ(StoredCopyLength(Samples), 0); // no file
    writeCopyFile(30, 20, 1);
    // The reversed header still counts 30-20+1 = 11 samples.
    EXPECT_EQ(StoredCopyLength(Samples), 11);
    writeCopyFile(10, Samples, 1);
    EXPECT_EQ(StoredCopyLength(Samples), 0); // does not fit this buffer
    std::filesystem::remove("copy");
    writeCopyFile(0, 99, 1);
    std::filesystem::rename("copy", "target");
    std::filesystem::create_symlink("target", "copy");
    EXPECT_EQ(StoredCopyLength(Samples), 0); // links are not followed
    std::filesystem::remove("copy");
    ASSERT_EQ(::mkfifo("copy", 0600), 0);
    EXPECT_EQ(StoredCopyLength(Samples), 0); // a FIFO is refused without waiting for a writer
    std::filesystem::remove("copy");
}

TEST_F(EditCommands, SelectEntireWaveKeepsTheSignal)
{
    edit.SelectedChannel = 6;
    edit.SelectionStart = 77;
    SelectEntireWave(edit, Samples);
    EXPECT_EQ(edit.SelectionStart, 0);
    EXPECT_EQ(edit.SelectionEnd, Samples - 1);
    EXPECT_EQ(edit.SelectedChannel, 6);
}

namespace {

// Create Clock one sample at a time, its double arithmetic step for step.
std::vector<uint8_t> clockSampleBySample(std::vector<uint8_t> s, int signal, double period, double samplePeriod,
                                         bool invert)
{
    // Reference clock: t grows by one sample period before each sample is written, and the level
    // flips once t passes half a period. The remainder is kept, so fractional periods carry into
    // the next half.
    const auto mask = static_cast<uint8_t>(1u << signal);
    const double half = period * 0.5;
    double t = 0;
    bool high = invert;
    for (uint8_t &sample : s) {
        t = t + samplePeriod;
        sample = static_cast<uint8_t>(high ? sample | mask : sample & ~mask);
        if (t > half) {
            t = t - half;
            high = !high;
        }
    }
    return s;
}

} // namespace

TEST(WriteClock, EqualsTheStepByStepClockAndKeepsTheOtherSignals)
{
    // offset and count place the pattern inside the backing store; zero hz means period 0, so t
    // passes half after every sample.
    const struct { double hz; int msps; int signal; bool invert; size_t offset, count; } cases[] = {
        {1e6, 24, 3, false, 0, 100003},   // 13, 12, 12, ... samples a level
        {1e3, 1, 0, false, 5, 70001},     // from an unaligned start
        {7e6, 24, 7, true, 3, 4099},      // periods that are no whole number of samples
        {0, 12, 5, false, 1, 1037},       // no frequency: every sample changes
        {0, 12, 6, true, 0, 1},
    };
    std::vector<uint8_t> backing(100016);
    // A fixed-seed linear congruential sequence, top byte kept, so every run starts from the same
    // unpatterned bytes.
    uint32_t seed = 99;
    for (uint8_t &b : backing) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    // Backing holds 100016 bytes, more than the largest offset plus count, so bytes on both sides
    // of each span can be checked.
    for (const auto &c : cases) {
        std::vector<uint8_t> wave = backing;
        const std::span<uint8_t> pattern(wave.data() + c.offset, c.count);
        const double period = c.hz != 0 ? 1 / c.hz : 0;
        const double samplePeriod = SamplePeriodSeconds(c.msps);
        const std::vector<uint8_t> expected =
            clockSampleBySample({pattern.begin(), pattern.end()}, c.signal, period, samplePeriod, c.invert);
        WriteClock(pattern, c.signal, period, samplePeriod, c.invert);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pattern.begin())) << c.hz << " Hz at " << c.msps;
        // The bytes before the offset must be unchanged.
        EXPECT_TRUE(std::equal(backing.begin(), backing.begin() + static_cast<long>(c.offset), wave.begin()));
        EXPECT_TRUE(std::equal(backing.begin() + static_cast<long>(c.offset + c.count), backing.end(),
                               wave.begin() + static_cast<long>(c.offset + c.count)))
            << "nothing past the pattern";
    }
}

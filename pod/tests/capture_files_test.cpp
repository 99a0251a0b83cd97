/*
 * Exercises the capture-file calls against real files in a fresh temporary folder. It covers saves
 * and opens of logic files (232-byte header), mixed files (253-byte header, then a logic and an
 * analog section) and raw files (161-byte header), along with header decoding, the size rules for
 * damaged files, text export and failed saves. Each fixture test installs logic and analog
 * buffers, followed by untouched guard bytes, as the library's current buffers. Every check can
 * then see both what reached the file and which buffer bytes a call wrote. TearDown clears those
 * buffers before the vectors are freed.
 */
#include "buffers.h"
#include "capture_format.h"
#include "capture_variables.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using quelb::test_support::logicCall;
using quelb::test_support::mixedCall;
using quelb::test_support::rawCall;
using quelb::test_support::Variables;

// Byte i is (i × step + offset) mod 256, so pattern(4, 7, 3) gives 3, 10, 17, 24, and a long run
// still varies from byte to byte.
Bytes pattern(size_t count, unsigned step, unsigned offset)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * step + offset);
    return bytes;
}

uint32_t u32At(const Bytes &file, size_t offset)
{
    // Reads four bytes as a little-endian value, so bytes 50 C3 00 00 give 50000. The top byte is
    // widened to uint32_t before its shift because a byte promoted to int and shifted by 24 would
    // overflow int for values from 0x80 up.
    return file[offset] | file[offset + 1] << 8 | file[offset + 2] << 16 | uint32_t(file[offset + 3]) << 24;
}

// Fill value for every buffer byte a call has not written; a byte still 0xEE after an open shows
// the call left it alone.
constexpr uint8_t kUntouched = 0xEE;
// Extra bytes past the capacity handed to the library, so any write past the capacity shows up as
// a changed guard byte.
constexpr size_t kGuard = 64;

class CaptureFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array rather
        // than a string literal.
        char folder[] = "/tmp/quelb-files-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
    }

    void TearDown() override
    {
        // The current buffers point into logic_ and analog_, which are destroyed with the fixture;
        // clearing them and the length keeps the next test from seeing stale pointers or a
        // leftover length.
        quelb::setCurrentBuffers(nullptr, 0, nullptr);
        quelb::state().buffers.actualLength = 0;
        fs::remove_all(dir_);
    }

    std::string path(const char *name) const { return (dir_ / name).string(); }

    // Buffers of `capacity` samples followed by guard bytes that no call may touch.
    void makeBuffers(uint32_t capacity, const Bytes &logic = {}, const Bytes &analog = {})
    {
        logic_.assign(capacity + kGuard, kUntouched);
        analog_.assign(capacity + kGuard, kUntouched);
        std::copy(logic.begin(), logic.end(), logic_.begin());
        std::copy(analog.begin(), analog.end(), analog_.begin());
        quelb::setCurrentBuffers(logic_.data(), capacity, analog_.data());
        // A sentinel length: a check that still finds 12345 after an open knows the call did not
        // set the actual length.
        quelb::state().buffers.actualLength = 12345;
    }

    static Bytes readFile(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static void writeFile(const std::string &file, const Bytes &bytes)
    {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    size_t filesInDir() const
    {
        // Counts the entries in the test folder, so a save that leaves a temporary or partial file
        // behind changes the count.
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    Bytes logic_;
    Bytes analog_;
};

TEST_F(CaptureFilesTest, LogicFileLayout)
{
    const Bytes samples = pattern(65536, 7, 3);
    makeBuffers(65536, samples);
    Variables v = Variables::distinct(50000);
    v.setName(0, "Signal 1");
    v.setName(1, "ABCDEFGHIJKLMNOPQRSTU"); // 21 bytes
    ASSERT_EQ(logicCall(SaveFileDataAndConfig, v, path("a.qdb")), 1);

    const Bytes file = readFile(path("a.qdb"));
    ASSERT_EQ(file.size(), 232u + 65536u);
    // Names occupy eight 20-byte fields from offset 0. A short name is padded with zeros, and the
    // 21-byte name is cut to 20 with no terminator, so the next field starts right at 40.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20),
              Bytes({'S', 'i', 'g', 'n', 'a', 'l', ' ', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(file.begin() + 20, file.begin() + 40), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(std::string(file.begin() + 40, file.begin() + 48), "Signal 2");
    // Offset 160 holds the rate code and 161–164 the count, little-endian: 50000 = 0xC350 is
    // stored as 50 C3 00 00.
    EXPECT_EQ(file[160], 247);
    EXPECT_EQ(Bytes(file.begin() + 161, file.begin() + 165), Bytes({0x50, 0xC3, 0x00, 0x00}));
    // The 35 setting bytes run from 165 to 199 and the eight words from 200 to 231; the words at
    // 200 and 228 are the first and the last.
    EXPECT_EQ(file[165], 0xA1);
    EXPECT_EQ(file[199], 0xA1 + 34);
    EXPECT_EQ(u32At(file, 200), 0x01010101u);
    EXPECT_EQ(u32At(file, 228), 0x08080808u);
    // The whole buffer is stored, also beyond the count.
    EXPECT_EQ(Bytes(file.begin() + 232, file.end()), samples);
}

TEST_F(CaptureFilesTest, MixedFileLayout)
{
    const Bytes logic = pattern(65536, 7, 3);
    const Bytes analog = pattern(65536, 11, 5);
    makeBuffers(65536, logic, analog);
    Variables v = Variables::distinct(65536);
    ASSERT_EQ(mixedCall(SaveFileDataAndConfig16, v, path("a.qdc")), 1);

    const Bytes file = readFile(path("a.qdc"));
    // A 253-byte header is followed by two sections of one byte per sample, logic then analog,
    // giving 253 + 2 × 65536.
    ASSERT_EQ(file.size(), 253u + 2 * 65536u);
    // The last name field starts at 7 × 20 = 140, and its 8-character name is followed by a zero.
    EXPECT_EQ(std::string(file.begin() + 140, file.begin() + 149), std::string("Signal 7\0", 9));
    EXPECT_EQ(u32At(file, 161), 65536u);
    EXPECT_EQ(file[199], 0xA1 + 34);
    EXPECT_EQ(u32At(file, 200), 0x01010101u);
    // Mixed files keep all thirteen words, so the last sits at 200 + 12 × 4 = 248 and holds 13 ×
    // 0x01010101, with the last byte after it at 252.
    EXPECT_EQ(u32At(file, 248), 0x0D0D0D0Du);
    EXPECT_EQ(file[252], 0x5A);
    EXPECT_EQ(Bytes(file.begin() + 253, file.begin() + 253 + 65536), logic);
    EXPECT_EQ(Bytes(file.begin() + 253 + 65536, file.end()), analog);
}

TEST(CaptureFileHeader, MixedHeaderDecodedAtItsOffsets)
{
    // A hand-made mixed header that is zero except for the fields set below, so each decoded value
    // can only come from its own offset.
    Bytes bytes(253, 0);
    bytes[160] = 247;
    bytes[161] = 0x10; // 0x00010010 samples
    bytes[163] = 0x01;
    // Word k gets k + 1 in its low byte at 200 + 4k.
    for (size_t k = 0; k < 13; ++k)
        bytes[200 + 4 * k] = static_cast<uint8_t>(k + 1);
    bytes[251] = 0xFF; // word 13's top byte
    bytes[252] = 2;
    const auto header = quelb::decodeHeader(bytes, quelb::CaptureKind::Mixed);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->rateCode, 247);
    EXPECT_EQ(header->sampleCount, 0x00010010u);
    EXPECT_EQ(header->words[0], 1u);
    EXPECT_EQ(header->words[8], 9u);
    EXPECT_EQ(header->words[12], 0xFF00000Du);
    EXPECT_EQ(header->lastByte, 2);
    // A buffer one byte short of a mixed header is refused outright.
    EXPECT_FALSE(quelb::decodeHeader(std::span(bytes).first(252), quelb::CaptureKind::Mixed).has_value());
}

TEST_F(CaptureFilesTest, RawFileLayoutAndOpen)
{
    const Bytes samples = pattern(1000, 3, 1);
    makeBuffers(1000, samples);
    Variables v = Variables::distinct(0);
    ASSERT_EQ(rawCall(SaveFileData, v, path("raw")), 1);
    const Bytes file = readFile(path("raw"));
    // A raw file holds only the names and the rate code (161 bytes) before the samples; it carries
    // no count.
    ASSERT_EQ(file.size(), 161u + 1000u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 9), std::string("Signal 0\0", 9));
    EXPECT_EQ(file[160], 247);
    EXPECT_EQ(Bytes(file.begin() + 161, file.end()), samples);

    // A larger buffer takes the whole file, and its length becomes the capacity.
    makeBuffers(4096);
    Variables back;
    // The open returns the number of samples read; with no count in the file, the file's length
    // after the header decides it.
    EXPECT_EQ(rawCall(OpenFileData, back, path("raw")), 1000);
    EXPECT_EQ(quelb::state().buffers.capacity.load(), 1000u);
    // The raw open leaves the actual length alone, unlike the config opens in the tests below.
    EXPECT_EQ(quelb::state().buffers.actualLength.load(), 12345u);
    EXPECT_EQ(Bytes(logic_.begin(), logic_.begin() + 1000), samples);
    EXPECT_EQ(back.name(3), "Signal 3");
    EXPECT_EQ(back.rateCode, 247);

    // A smaller buffer takes what fits.
    makeBuffers(600);
    EXPECT_EQ(rawCall(OpenFileData, back, path("raw")), 600);
    EXPECT_EQ(quelb::state().buffers.capacity.load(), 600u);
    // Only the first 600 bytes are written; byte 600 keeps the fill value.
    EXPECT_EQ(logic_[600], kUntouched);
}

TEST_F(CaptureFilesTest, RoundTripsRestoreEveryVariableAndTheSamples)
{
    struct Case {
        const char *file;
        bool mixed;
        uint32_t count;
    };
    for (const Case &c : {Case{"la.qdb", false, 40000}, Case{"mso.qdc", true, 65536}}) {
        SCOPED_TRACE(c.file);
        const Bytes logic = pattern(65536, 7, 3);
        const Bytes analog = pattern(65536, 11, 5);
        makeBuffers(65536, logic, analog);
        Variables saved = Variables::distinct(c.count);
        // Bytes above 0x7F check that names are stored and restored byte for byte.
        saved.setName(5, "Caf\xE9 \x80");
        if (!c.mixed)
            std::fill(saved.words.begin() + 8, saved.words.end(), 0);
        ASSERT_EQ(c.mixed ? mixedCall(SaveFileDataAndConfig16, saved, path(c.file))
                          : logicCall(SaveFileDataAndConfig, saved, path(c.file)),
                  1);

        makeBuffers(65536);
        Variables opened;
        if (!c.mixed)
            opened.lastByte = saved.lastByte;
        const int32_t read = c.mixed ? mixedCall(OpenFileDataAndConfig16, opened, path(c.file))
                                     : logicCall(OpenFileDataAndConfig, opened, path(c.file));
        EXPECT_EQ(read, static_cast<int32_t>(c.count));
        EXPECT_EQ(opened, saved);
        EXPECT_EQ(quelb::state().buffers.actualLength.load(), c.count);
        EXPECT_EQ(Bytes(logic_.begin(), logic_.begin() + c.count),
                  Bytes(logic.begin(), logic.begin() + c.count));
        // For the logic file, only the 40000 counted samples are read back, though the file holds
        // the whole buffer. In the mixed case the count equals the capacity, so this index is the
        // first guard byte.
        EXPECT_EQ(logic_[c.count], kUntouched);
        if (c.mixed) {
            EXPECT_EQ(Bytes(analog_.begin(), analog_.begin() + c.count), analog);
        }
    }
}

TEST_F(CaptureFilesTest, OpenWritesTheStoredNameFieldOfTwentyBytes)
{
    makeBuffers(0);
    Variables v = Variables::distinct(0);
    v.setName(2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ASSERT_EQ(logicCall(SaveFileDataAndConfig, v, path("n.qdb")), 1);
    Variables back;
    // Filling with '#' shows which bytes the open writes: 20 letters and nothing at byte 20, so no
    // terminator is added after a full field.
    back.names[2].fill('#');
    logicCall(OpenFileDataAndConfig, back, path("n.qdb"));
    EXPECT_EQ(std::string(back.names[2].data(), 21), "ABCDEFGHIJKLMNOPQRST#");
}

TEST_F(CaptureFilesTest, GetFileBufferSizeReadsTheStoredCount)
{
    makeBuffers(65536);
    Variables v = Variables::distinct(40000);
    ASSERT_EQ(logicCall(SaveFileDataAndConfig, v, path("la.qdb")), 1);
    // The stored count need not fit the buffer: 1065535 goes into the mixed header while the
    // capacity is 65536.
    v.sampleCount = 1065535;
    ASSERT_EQ(mixedCall(SaveFileDataAndConfig16, v, path("mso.qdc")), 1);
    // 164 bytes end one byte before the count field at 161–164 is complete.
    writeFile(path("short"), Bytes(164, 0x11));

    struct Case {
        const char *file;
        int32_t result;
        uint32_t count;
    };
    // The result is the stored count. For the short file, the call leaves the count at 777 and
    // returns that; for a missing file, it returns 0 with the count untouched.
    for (const Case &c : {Case{"la.qdb", 40000, 40000}, Case{"mso.qdc", 1065535, 1065535},
                          Case{"short", 777, 777}, Case{"missing", 0, 777}}) {
        SCOPED_TRACE(c.file);
        uint32_t count = 777;
        EXPECT_EQ(GetFileBufferSize(&count, path(c.file).c_str()), c.result);
        EXPECT_EQ(count, c.count);
    }
}

// Builds a file from its header and sample sections, cut to `size` bytes.
Bytes craftFile(quelb::CaptureKind kind, uint32_t count, size_t samples, size_t size = SIZE_MAX)
{
    quelb::CaptureHeader header;
    header.names[0] = quelb::nameField("Crafted");
    header.sampleCount = count;
    header.rateCode = 17;
    Bytes file = quelb::encodeHeader(header, kind);
    // Logic bytes follow pattern(samples, 3, 1) and analog bytes pattern(samples, 5, 2), which the
    // damaged-file test compares with the buffers.
    const Bytes logic = pattern(samples, 3, 1);
    file.insert(file.end(), logic.begin(), logic.end());
    if (kind == quelb::CaptureKind::Mixed) {
        const Bytes analog = pattern(samples, 5, 2);
        file.insert(file.end(), analog.begin(), analog.end());
    }
    // The cut comes after both sections are appended, so it can fall in the header or a section,
    // or nowhere when size is SIZE_MAX.
    file.resize(std::min(size, file.size()));
    return file;
}

TEST_F(CaptureFilesTest, DamagedFilesGiveTheDecidedResultWithinTheBuffers)
{
    using quelb::CaptureKind;
    struct Case {
        const char *what;
        CaptureKind kind;
        Bytes file;
        uint32_t capacity;
        int32_t result;          // also the samples expected in each buffer
        uint32_t actualLength;   // 12345 when unchanged
    };
    // Across these cases, the result is the smallest of the stored count, the capacity and the
    // samples each section holds, and the actual length becomes the smaller of count and capacity.
    // For example, count 1000, capacity 2000 and 300 samples give 300 and a length of 1000. A cut
    // header, or mixed sample bytes that do not split into two equal sections (452 − 253 = 199),
    // reads nothing.
    const Case cases[] = {
        {"logic header cut", CaptureKind::Logic, craftFile(CaptureKind::Logic, 100, 100, 231), 1000, 0, 12345},
        {"mixed header cut", CaptureKind::Mixed, craftFile(CaptureKind::Mixed, 100, 100, 252), 1000, 0, 12345},
        {"raw header cut", CaptureKind::Raw, craftFile(CaptureKind::Raw, 0, 100, 160), 1000, 0, 12345},
        {"mixed sections unequal", CaptureKind::Mixed, craftFile(CaptureKind::Mixed, 100, 100, 452), 1000, 0, 12345},
        {"logic count beyond buffer", CaptureKind::Logic, craftFile(CaptureKind::Logic, 1000, 1000), 100, 100, 100},
        {"mixed count beyond buffer", CaptureKind::Mixed, craftFile(CaptureKind::Mixed, 1000, 1000), 100, 100, 100},
        {"logic samples short of count", CaptureKind::Logic, craftFile(CaptureKind::Logic, 1000, 300), 2000, 300, 1000},
        {"mixed count below its sections", CaptureKind::Mixed, craftFile(CaptureKind::Mixed, 600, 1000), 1000, 600, 600},
        {"mixed count beyond its sections", CaptureKind::Mixed, craftFile(CaptureKind::Mixed, 1500, 1000), 2000, 1000, 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path("damaged"), c.file);
        makeBuffers(c.capacity);
        // 4242 differs from every crafted count, so a refused file must leave the variables
        // exactly as they were.
        Variables v = Variables::distinct(4242);
        const Variables before = v;
        const int32_t result = c.kind == CaptureKind::Raw     ? rawCall(OpenFileData, v, path("damaged"))
                               : c.kind == CaptureKind::Mixed ? mixedCall(OpenFileDataAndConfig16, v, path("damaged"))
                                                              : logicCall(OpenFileDataAndConfig, v, path("damaged"));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(quelb::state().buffers.actualLength.load(), c.actualLength);
        // The capacity never changes here; the only raw file in the table is refused.
        EXPECT_EQ(quelb::state().buffers.capacity.load(), c.capacity);
        if (result == 0) {
            EXPECT_EQ(v, before);
        } else {
            EXPECT_EQ(v.name(0), "Crafted");
            // A raw header has no count, so the raw open keeps 4242; the other opens take the
            // count stored at offset 161.
            EXPECT_EQ(v.sampleCount, c.kind == CaptureKind::Raw ? 4242u : u32At(c.file, 161));
        }
        const auto n = static_cast<size_t>(c.result);
        EXPECT_EQ(Bytes(logic_.begin(), logic_.begin() + n), pattern(n, 3, 1));
        // Everything past the samples read, guard bytes included, must still hold the fill value.
        EXPECT_EQ(Bytes(logic_.begin() + n, logic_.end()), Bytes(logic_.size() - n, kUntouched));
        // Logic and raw opens never write the analog buffer.
        const size_t analogRead = c.kind == CaptureKind::Mixed ? n : 0;
        EXPECT_EQ(Bytes(analog_.begin(), analog_.begin() + analogRead), pattern(analogRead, 5, 2));
        EXPECT_EQ(Bytes(analog_.begin() + analogRead, analog_.end()),
                  Bytes(analog_.size() - analogRead, kUntouched));
    }
}

// The rule by which the open calls refuse a file's size, and by which a
// program knows before it makes buffers whether a file is read whole.
TEST(CaptureFileSizes, RefusedOrHoldingEveryCountedSample)
{
    using quelb::CaptureKind;
    struct Case {
        const char *what;
        CaptureKind kind;
        uint64_t size;
        uint32_t count;
        bool opened;
        bool whole;
    };
    // samplesInFile gives the samples per section that a file size implies, or nothing when the
    // size cannot be a valid file. holdsCountedSamples is true only when those samples reach the
    // count: a mixed file of 253 + 1998 bytes holds 999 per section, one short of 1000. The 64-bit
    // size lets 232 + 0xFFFFFFFF be checked without overflow.
    const Case cases[] = {
        {"logic header cut", CaptureKind::Logic, 231, 0, false, false},
        {"logic header alone, count 0", CaptureKind::Logic, 232, 0, true, true},
        {"logic header alone, count 1", CaptureKind::Logic, 232, 1, true, false},
        {"logic a sample short", CaptureKind::Logic, 232 + 999, 1000, true, false},
        {"logic whole", CaptureKind::Logic, 232 + 1000, 1000, true, true},
        {"logic buffer beyond its count", CaptureKind::Logic, 232 + 65536, 1000, true, true},
        {"logic largest count", CaptureKind::Logic, 232 + 0xFFFFFFFFull, 0xFFFFFFFFu, true, true},
        {"mixed header cut", CaptureKind::Mixed, 252, 0, false, false},
        {"mixed sections odd", CaptureKind::Mixed, 253 + 2001, 1000, false, false},
        {"mixed a sample short", CaptureKind::Mixed, 253 + 1998, 1000, true, false},
        {"mixed whole", CaptureKind::Mixed, 253 + 2000, 1000, true, true},
        {"raw header cut", CaptureKind::Raw, 160, 0, false, false},
        {"raw", CaptureKind::Raw, 161 + 10, 10, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quelb::samplesInFile(c.kind, c.size).has_value(), c.opened);
        EXPECT_EQ(quelb::holdsCountedSamples(c.kind, c.size, c.count), c.whole);
    }
    // The two mixed sections share the sample bytes equally, so 2000 bytes give 1000 samples.
    EXPECT_EQ(quelb::samplesInFile(CaptureKind::Mixed, 253 + 2000), 1000u);
}

TEST_F(CaptureFilesTest, AbsentBuffersAreNeitherReadNorWritten)
{
    // A capacity with null buffers: the calls must neither read nor write them.
    quelb::setCurrentBuffers(nullptr, 65536, nullptr);
    Variables v = Variables::distinct(65536);
    ASSERT_EQ(mixedCall(SaveFileDataAndConfig16, v, path("empty.qdc")), 1);
    // Only the 253-byte header is written.
    EXPECT_EQ(readFile(path("empty.qdc")).size(), 253u);
    // Unlike the binary save, the text export fails and creates no file.
    EXPECT_EQ(mixedCall(SaveFileDataAndConfig16Text, v, path("empty.txt")), 0);
    EXPECT_FALSE(fs::exists(path("empty.txt")));
    Variables back;
    EXPECT_EQ(mixedCall(OpenFileDataAndConfig16, back, path("empty.qdc")), 0);
    // The open restores every variable from the header although it reads no samples and returns 0.
    EXPECT_EQ(back, v);
}

TEST_F(CaptureFilesTest, AFreedCurrentBufferIsNotRead)
{
    uint8_t *logic = MakeBuffer(65536);
    ASSERT_NE(logic, nullptr);
    ASSERT_EQ(DeleteBuffer(logic), 1);
    Variables v = Variables::distinct(65536);
    ASSERT_EQ(logicCall(SaveFileDataAndConfig, v, path("freed.qdb")), 1);
    // The save stores the header alone, so no sample bytes come from the released allocation.
    EXPECT_EQ(readFile(path("freed.qdb")).size(), 232u);
}

TEST_F(CaptureFilesTest, TextExportLines)
{
    // Samples 1000–1002 carry distinct logic and analog values, and sample 1999 the last analog
    // value; every other analog byte is 128, which prints as 0.000.
    Bytes logic(2000, 0), analog(2000, 128);
    logic[1000] = 0x0A;
    analog[1000] = 128;
    logic[1001] = 0xFF;
    analog[1001] = 0;
    logic[1002] = 0x3C;
    analog[1002] = 255;
    analog[1999] = 64;
    makeBuffers(2000, logic, analog);

    // Name lines are not cut to the 20-byte field: the full 31-byte name of signal 7 is printed.
    const std::string names =
        "Signal 0: Clock\r\nSignal 1: Signal 1\r\nSignal 2: Signal 2\r\nSignal 3: Signal 3\r\n"
        "Signal 4: Signal 4\r\nSignal 5: Signal 5\r\nSignal 6: Signal 6\r\n"
        "Signal 7: A name longer than twenty bytes\r\n";
    struct Case {
        uint32_t cursorX, cursorO;
        uint8_t rateCode;
        std::string tail;
    };
    // Lines run from the second cursor to the first, inclusive, and the count is their difference
    // (1002 − 1000 = 2; in the third case 1999 − 1998 = 1). Each line shows the index, the logic
    // byte in hex and the analog value in volts, and only the last line lacks the trailing comma.
    const Case cases[] = {
        {1002, 1000, 247,
         "Sample Rate: 24 Msps\r\nNumber Of Samples: 2\r\nPod ID: 3\r\n"
         "1000,  A,   0.000,\r\n1001, FF, -10.000,\r\n1002, 3C,   9.922\r\n"},
        {1001, 1001, 17, "Sample Rate: 1 Msps\r\nNumber Of Samples: 0\r\nPod ID: 3\r\n1001, FF, -10.000\r\n"},
        // A cursor left of the capture is huge when compared unsigned; the
        // range stops at the last sample.
        {uint32_t(-5), 1998, 127,
         "Sample Rate: 12 Msps\r\nNumber Of Samples: 1\r\nPod ID: 3\r\n"
         "1998,  0,   0.000,\r\n1999,  0,  -5.000\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursorX);
        Variables v = Variables::distinct(2000);
        v.setName(0, "Clock");
        v.setName(7, "A name longer than twenty bytes");
        v.rateCode = c.rateCode;
        // Word 5 is the cursor the range ends at and word 6 the one it starts from; word 7 is
        // printed as the pod id.
        v.words[5] = c.cursorX;
        v.words[6] = c.cursorO;
        v.words[7] = 3;
        ASSERT_EQ(mixedCall(SaveFileDataAndConfig16Text, v, path("export.txt")), 1);
        const Bytes file = readFile(path("export.txt"));
        EXPECT_EQ(std::string(file.begin(), file.end()), names + c.tail);
    }
}

TEST_F(CaptureFilesTest, TextExportSampleLinesMatchPrintf)
{
    // Every logic byte and analog count, against the C library's formatting.
    const Bytes everyValue = pattern(256, 1, 0);
    makeBuffers(256, everyValue, everyValue);
    Variables v = Variables::distinct(256);
    v.words[5] = 0;
    v.words[6] = 255;
    ASSERT_EQ(mixedCall(SaveFileDataAndConfig16Text, v, path("all.txt")), 1);
    const Bytes file = readFile(path("all.txt"));
    std::string expected;
    char line[64];
    // Each analog count adds 0.078125 V from −10 V, so 0 prints −10.000 and 255 prints 9.922; only
    // the last line has no trailing comma.
    for (long i = 0; i < 256; ++i) {
        std::snprintf(line, sizeof line, i < 255 ? "%ld, %2X, %7.3f,\r\n" : "%ld, %2X, %7.3f\r\n",
                      i, static_cast<unsigned>(i), i * 0.078125 - 10);
        expected += line;
    }
    const std::string text(file.begin(), file.end());
    ASSERT_GE(text.size(), expected.size());
    // Only the tail is compared, since the name and rate lines come before the sample lines.
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

TEST_F(CaptureFilesTest, SavesThatCannotCreateTheFileReportFailure)
{
    makeBuffers(1000);
    Variables v = Variables::distinct(1000);
    fs::create_directory(dir_ / "folder");
    // A path inside a folder that does not exist, a path that is a folder, and an empty path.
    for (const char *target : {"missing/a.qdb", "folder", ""}) {
        SCOPED_TRACE(target);
        // An empty target is passed as an empty string, because path("") would name the test
        // folder itself.
        const std::string file = *target ? path(target) : std::string();
        EXPECT_EQ(logicCall(SaveFileDataAndConfig, v, file), 0);
    }
    EXPECT_EQ(filesInDir(), 1u); // only the folder, no file left behind
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(CaptureFilesTest, AWriteErrorFailsAndKeepsTheOldFile)
{
    makeBuffers(65536);
    Variables v = Variables::distinct(65536);
    v.words[5] = 0; // the text export lists every sample
    v.words[6] = 65535;
    const Bytes good(3000, 0x42);

    // Files may not grow beyond 4096 bytes: every save of 65536 samples fails
    // part-way, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored just above, a write past the limit fails with an error instead of
    // ending the process.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Each element first writes the 3000-byte old contents, which fit under the limit, and then
    // passes the path. Braced initializers run in order, so each file is in place before its save.
    const int32_t results[] = {
        logicCall(SaveFileDataAndConfig, v, (writeFile(path("la.qdb"), good), path("la.qdb"))),
        mixedCall(SaveFileDataAndConfig16, v, (writeFile(path("mso.qdc"), good), path("mso.qdc"))),
        mixedCall(SaveFileDataAndConfig16Text, v, (writeFile(path("mso.txt"), good), path("mso.txt"))),
        rawCall(SaveFileData, v, (writeFile(path("raw"), good), path("raw"))),
    };
    // The limit is lifted again before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &old);

    for (int32_t result : results)
        EXPECT_EQ(result, 0);
    for (const char *file : {"la.qdb", "mso.qdc", "mso.txt", "raw"})
        EXPECT_EQ(readFile(path(file)), good) << file;
    // No temporary or partial file is left beside the four originals.
    EXPECT_EQ(filesInDir(), 4u);
}

TEST_F(CaptureFilesTest, SavingOverAFileReplacesItAndKeepsItsPermissions)
{
    makeBuffers(1000);
    Variables v = Variables::distinct(1000);
    writeFile(path("old.qdb"), Bytes(5000, 0x42));
    // Unusual permissions (rw-r-----) show whether the replacement takes over the old file's mode.
    fs::permissions(path("old.qdb"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(logicCall(SaveFileDataAndConfig, v, path("old.qdb")), 1);
    EXPECT_EQ(readFile(path("old.qdb")).size(), 232u + 1000u);
    EXPECT_EQ(fs::status(path("old.qdb")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the saved file remains in the folder.
    EXPECT_EQ(filesInDir(), 1u);
}

} // namespace

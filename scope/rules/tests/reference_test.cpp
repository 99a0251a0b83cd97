// The reference waveform's file and columns, without widgets.
#include "reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace quelb::scope;
namespace fs = std::filesystem;

namespace {

// Every third column's max is the no-sample value 256 and the others sit 5 above their min, so a
// round trip checks both numbers of a line and the no-sample marker.
ReferenceColumns ramp()
{
    ReferenceColumns c;
    for (int i = 0; i < ReferenceColumnCount; ++i) {
        c.min[static_cast<size_t>(i)] = i % 256;
        c.max[static_cast<size_t>(i)] = i % 3 == 0 ? ReferenceNoSample : i % 256 + 5;
    }
    return c;
}

// Each copy of the line is ended by CR LF, as the written file ends its lines.
std::string lines(int count, const std::string &line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\r\n";
    return text;
}

bool same(const ReferenceColumns &a, const ReferenceColumns &b)
{
    return a.min == b.min && a.max == b.max;
}

class ReferenceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the XXXXXX and creates a fresh directory, so each test has its own
        // file, and TearDown removes it with any link or FIFO made there.
        std::string pattern = (fs::temp_directory_path() / "qvrefXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        name = (dir / "QVref.txt").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps the CR LF bytes unchanged on write and read.
    void put(const std::string &text) const { std::ofstream(name, std::ios::binary) << text; }
    std::string contents(const fs::path &path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string name;
};

TEST(Reference, TextHasTwoThousandCrLfLinesAndReadsBack)
{
    ReferenceColumns c;
    c.min[0] = 126;
    c.max[0] = 131;
    c.min[1999] = ReferenceNoSample;
    c.max[1999] = ReferenceNoSample;
    const std::string text = ReferenceText(c);
    // Column 1 still holds its default zeros, so the second line is "0,0".
    EXPECT_EQ(text.substr(0, 13), "126,131\r\n0,0\r");
    EXPECT_EQ(text.substr(text.size() - 9), "256,256\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2000);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2000);

    const auto back = ParseReference(ReferenceText(ramp()), true);
    ASSERT_TRUE(back);
    EXPECT_TRUE(same(*back, ramp()));
}

TEST(Reference, ParsingRefusesAnythingButTwoThousandLinesOfTwoNumbers)
{
    // 1999 good lines, so each case decides what the 2000th line is.
    const std::string good = lines(1999, "1,2");
    struct Case {
        const char *what;
        std::string text;
        bool whole;
        bool usable;
    } cases[] = {
        {"whole file", good + "1,2\r\n", true, true},
        {"last line without its end", good + "-7,2147483647", true, true},
        {"lines after the 2000th are not read", good + "1,2\r\nrubbish of any length at all, really\r\n", true, true},
        {"32 characters", good + "-0000000000000000000001,22222222\r\n", true, true},
        {"one sign each", good + "+5,-7\r\n", true, true},
        {"one line short", good, true, false},
        {"empty", "", true, false},
        {"cut off before its end", good + "1,2", false, false},
        {"one number", good + "12\r\n", true, false},
        {"not numbers", "a,b\r\n" + good, true, false},
        {"semicolon", good + "1;2\r\n", true, false},
        {"blank line", good + "\r\n", true, false},
        {"trailing text", good + "1,2x\r\n", true, false},
        {"33 characters", good + "-00000000000000000000001,22222222\r\n", true, false},
        {"beyond 32 bits", good + "2147483648,0\r\n", true, false},
        {"below 32 bits", good + "0,-2147483649\r\n", true, false},
        {"plus and minus", good + "+-5,+-7\r\n", true, false},
        {"minus and plus", good + "5,-+7\r\n", true, false},
        {"two pluses", good + "++5,7\r\n", true, false},
    };
    // With whole false a last line without its end is not counted, which is why the cut-off case
    // fails while the same text read as whole passes.
    for (const Case &c : cases)
        EXPECT_EQ(ParseReference(c.text, c.whole).has_value(), c.usable) << c.what;

    // Lines ended by LF alone are read as well.
    std::string lf;
    for (int i = 0; i < 2000; ++i)
        lf += "3,4\n";
    const auto parsed = ParseReference(lf, true);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->min[1999], 3);
    EXPECT_EQ(parsed->max[0], 4);
}

TEST_F(ReferenceFile, WrittenFileReadsBackAndAFailedSaveLeavesTheOldOne)
{
    ASSERT_TRUE(WriteReferenceFile(ramp(), name.c_str()));
    EXPECT_TRUE(same(ReadReferenceFile(name.c_str()), ramp()));
    // The file's bytes must match ReferenceText exactly, CR LF included.
    EXPECT_EQ(contents(name), ReferenceText(ramp()));

    // A directory in the file's place cannot be replaced.
    const std::string blocked = (dir / "blocked").string();
    fs::create_directory(blocked);
    EXPECT_FALSE(WriteReferenceFile(ramp(), blocked.c_str()));
    EXPECT_TRUE(fs::is_directory(blocked));
    // Only QVref.txt and blocked remain, so the failed save left nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "no temporary left";
}

TEST_F(ReferenceFile, UnusableFilesReadAsZeros)
{
    const ReferenceColumns zeros;
    EXPECT_TRUE(same(ReadReferenceFile(name.c_str()), zeros)) << "missing";

    put(lines(1000, "5,6"));
    EXPECT_TRUE(same(ReadReferenceFile(name.c_str()), zeros)) << "short";

    put(lines(2000, std::string(40, '7') + ",1"));
    EXPECT_TRUE(same(ReadReferenceFile(name.c_str()), zeros)) << "oversized lines";

    // A long file of good lines is read up to its 2000th line.
    put(lines(2000, "5,6") + std::string(200000, 'x'));
    // 200000 trailing bytes after 2000 good lines do not stop the read.
    EXPECT_EQ(ReadReferenceFile(name.c_str()).max[1999], 6);

    // A planted link is not followed, and saving replaces the link, not its target.
    const fs::path target = dir / "elsewhere.txt";
    std::ofstream(target, std::ios::binary) << ReferenceText(ramp());
    fs::remove(name);
    // The target holds valid text, so zeros from the read show the link itself was refused.
    fs::create_symlink(target, name);
    EXPECT_TRUE(same(ReadReferenceFile(name.c_str()), zeros)) << "link";
    ASSERT_TRUE(WriteReferenceFile(zeros, name.c_str()));
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(contents(target), ReferenceText(ramp()));

    // A FIFO is refused at once instead of waiting for a writer.
    fs::remove(name);
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    EXPECT_TRUE(same(ReadReferenceFile(name.c_str()), zeros)) << "fifo";
}

TEST(Reference, RangeSkipsColumnZeroAndStopsAtTheWidthAndColumn2000)
{
    ReferenceColumns c;
    // Only min is filled with no sample; max stays 0, and still no range comes back.
    c.min.fill(ReferenceNoSample);
    EXPECT_FALSE(ReferenceRange(c, 2000));
    c.min[0] = 10;
    EXPECT_FALSE(ReferenceRange(c, 2000)) << "column 0 is never drawn";
    c.min[5] = 10;
    c.min[700] = 10;
    c.min[1999] = 10;
    const auto range = [&](int width) { return ReferenceRange(c, width).value_or(ColumnRange{-1, -1}); };
    // Width 600 covers columns 1..599, so column 5 is both first and last.
    EXPECT_EQ(range(600).first, 5);
    EXPECT_EQ(range(600).last, 5);
    EXPECT_EQ(range(701).last, 700);
    // A width past 2000 stops at column 1999.
    EXPECT_EQ(range(3000).last, 1999);
    // Width 1999 ends at column 1998, leaving 700 as the last.
    EXPECT_EQ(range(1999).last, 700);

    // -5 rises to 0, 300 drops to 255, and 256 passes as no sample.
    EXPECT_EQ(ReferenceCount(-5), 0u);
    EXPECT_EQ(ReferenceCount(300), 255u);
    EXPECT_EQ(ReferenceCount(256), 256u);
}

TEST(Reference, ColumnsBeyondTheRedrawHoldNoSampleWhateverAWiderOneLeft)
{
    ReferenceColumns kept;
    const std::vector<uint32_t> wide(2400, 7), narrow(100, 9);
    // Of 2400 columns only the first 2000 are kept.
    KeepColumns(kept, wide, wide);
    EXPECT_EQ(kept.max[1999], 7);
    // The narrower redraw sets columns 100 onward back to 256 over the 7s the wide one left.
    KeepColumns(kept, narrow, narrow);
    EXPECT_EQ(kept.min[99], 9);
    for (const size_t c : {size_t{100}, size_t{1999}}) {
        EXPECT_EQ(kept.min[c], 256) << c;
        EXPECT_EQ(kept.max[c], 256) << c;
    }
}

TEST(Reference, StepIsAtLeastOneSampleOfTheZoom)
{
    // 0.5 × 1024 = 512, so the step is 2; 1/3 gives ⌊341.33⌋ = 341; 0.0005 gives ⌊0.512⌋ = 0,
    // raised to 1, so the step is 1024.
    EXPECT_FLOAT_EQ(ReferenceStep(0.5), 2.0f);
    EXPECT_FLOAT_EQ(ReferenceStep(1.0 / 3.0), 1024.0f / 341.0f);
    EXPECT_FLOAT_EQ(ReferenceStep(0.0005), 1024.0f) << "zoom of 0 samples taken as 1";
}

} // namespace

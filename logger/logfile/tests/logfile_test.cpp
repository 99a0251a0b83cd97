// The log file: what a session writes, how it reads back, and how damaged
// files and failing disks are met.
#include "logfile.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace quelb::logfile {
namespace {

namespace fs = std::filesystem;

// Each test gets a directory of its own under the system temp folder, and TearDown removes it with
// everything written into it. `records` is made fresh for each test but is reused by every read
// within that test.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name together keep concurrent runs and different tests from
        // sharing files.
        dir = fs::temp_directory_path() /
              ("logfile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        records = std::make_unique<LogRecords>();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string &name) const { return (dir / name).string(); }
    static std::string contents(const std::string &file)
    {
        // Binary mode keeps every "\r\n" exactly as written, so tests can compare whole files byte
        // for byte.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::string &file, const std::string &text)
    {
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the next read.
        std::ofstream(file, std::ios::binary) << text;
    }
    // The nine lines a log starts with: a quoted first line, then eight quoted signal names, each
    // ended by CR LF.
    static std::string header()
    {
        std::string text = "\"Quelb Data Log   Monday, 14 December 2026\"\r\n";
        for (int n = 0; n < 8; ++n)
            text += "\"signal " + std::to_string(n) + "\"\r\n";
        return text;
    }

    fs::path dir;
    std::unique_ptr<LogRecords> records;
    // Names with an embedded quote and a comma exercise the quoting rules.
    const std::array<std::string, 8> names{"clk", "say \"hi\"", "a,b", "s3", "s4", "s5", "s6", "s7"};
};

TEST(LogRecordText, VoltsRoundAsTwoDecimalsWithoutTrailingZeros)
{
    // These cases fix the rounding rules. 0.625 becomes 0.63 and -0.625 becomes -0.63, so ties go
    // away from zero. -0.001 prints "0", never "-0". -9.996 rounds up to "-10" and loses its
    // decimals.
    const struct { float volts; const char *text; } cases[] = {
        {1.5f, "1.5"}, {-10.0f, "-10"}, {9.9215f, "9.92"}, {0.625f, "0.63"}, {-0.625f, "-0.63"},
        {0.5f, "0.5"}, {-0.001f, "0"}, {9.921875f, "9.92"}, {0.0f, "0"}, {-9.996f, "-10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VoltsText(c.volts), c.text) << c.volts;
    // The three points show a step of 20/256 = 0.078125 V per count around 128: count 255 gives
    // 127 × 0.078125 = 9.921875 V.
    EXPECT_FLOAT_EQ(RawToVolts(0), -10.0f);
    EXPECT_FLOAT_EQ(RawToVolts(128), 0.0f);
    EXPECT_FLOAT_EQ(RawToVolts(255), 9.921875f);
}

TEST(LogRecordText, LinesCarryTheDateAndLeaveTheTimeOutAtMidnight)
{
    EXPECT_EQ(RecordLine(165, 1.5f, -10.0f, makeLocalTime(2026, 12, 14, 23, 5, 9)),
              "165,1.5,-10,#2026-12-14 23:05:09#\r\n");
    // At exactly midnight only the date is written between the # marks.
    EXPECT_EQ(RecordLine(0, 0.0f, 0.0f, makeLocalTime(2026, 12, 15, 0, 0, 0)), "0,0,0,#2026-12-15#\r\n");
    // The cases show that a name is wrapped in quotes only when it starts with a quote or holds a
    // comma, and that its inner quotes then become apostrophes. A bare name keeps its quotes.
    EXPECT_EQ(TextField("say \"hi\""), "say \"hi\"");
    EXPECT_EQ(TextField("\"hi\""), "\"'hi'\"");
    EXPECT_EQ(TextField("a, \"b\""), "\"a, 'b'\"");
}

TEST_F(LogFileTest, ANewLogHoldsNineLinesAndReadsBackWhatWasAppended)
{
    const std::string file = path("run.log");
    ASSERT_EQ(CreateLogFile(file, "Quelb Data Log   Monday", names), "");
    const std::string created = contents(file);
    // A new log is exactly the first line plus the eight names, with no record yet.
    EXPECT_EQ(std::count(created.begin(), created.end(), '\n'), 9);
    EXPECT_EQ(created.substr(0, 26), "\"Quelb Data Log   Monday\"\r");

    // A log with only its header reads as zero records and no error.
    ReadResult empty = ReadLogFile(file, file, *records);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.message, "");

    // Raw readings of 1.5 V, -10 V, 9.9215 V and 0.625 V (count 136, a tie).
    const struct { uint8_t byte; float raw; float volts; LocalTime at; } written[] = {
        {0xA5, 147.2f, 1.5f, makeLocalTime(2026, 12, 14, 23, 59, 59)},
        {0, 0.0f, -10.0f, makeLocalTime(2026, 12, 15, 0, 0, 0)},
        {255, 254.9952f, 9.92f, makeLocalTime(2026, 12, 15, 0, 0, 1)},
        {7, 136.0f, 0.63f, makeLocalTime(2027, 1, 1, 12, 30, 0)},
    };
    // Each raw reading goes out as one record with 128 as the CH2 raw value, which is 0 V. The
    // first traces as (147.2 − 128) × 0.078125 = 1.5 V.
    for (const auto &w : written)
        ASSERT_EQ(AppendLogRecords(file, std::span(&w.byte, 1), w.raw, 128.0f, w.at), "");

    const ReadResult read = ReadLogFile(file, file, *records);
    EXPECT_EQ(read.message, "");
    ASSERT_EQ(read.count, 4);
    // The names with a quote and a comma come back exactly as they were given to CreateLogFile.
    EXPECT_TRUE(read.namesRead);
    EXPECT_EQ(read.names[1], "say \"hi\"");
    EXPECT_EQ(read.names[2], "a,b");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records->LogData[i], written[i].byte) << i;
        EXPECT_FLOAT_EQ(records->LogCH1[i], written[i].volts) << i;
        EXPECT_FLOAT_EQ(records->LogCH2[i], 0.0f) << i;
        // The times come back intact across midnight and into a new year, even though the midnight
        // record was written without a time.
        EXPECT_EQ(records->LogTime[i], written[i].at) << i;
    }
    // The cases show SearchLog(records, count, start, value, mask) returning the first record at
    // or after `start` whose byte ANDed with `mask` equals `value`, or -1. 0xA5 & 0x0F = 5 matches
    // at 0, but from record 1 on no byte's low nibble is 5.
    EXPECT_EQ(SearchLog(*records, read.count, 0, 0, 0), 0);
    EXPECT_EQ(SearchLog(*records, read.count, 2, 0, 0), 2);
    EXPECT_EQ(SearchLog(*records, read.count, 0, 0x05, 0x0F), 0);
    EXPECT_EQ(SearchLog(*records, read.count, 1, 0x05, 0x0F), -1);
    EXPECT_EQ(SearchLog(*records, read.count, 1, 0x07, 0xFF), 3);
}

TEST_F(LogFileTest, DamagedFilesReadNothingAndSayHowFarTheyGot)
{
    const std::string record = "1,1.5,-10,#2026-12-14 10:00:00#\r\n";
    std::string full = header();
    // 32767 records, the most a read accepts; the "32768" case adds one more.
    for (int i = 0; i < 32767; ++i)
        full += record;
    const std::string latin1Names = "\"Quelb\"\r\n\"caf\xE9\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\"\r\n";
    // The message number is how many records had been read when the fault was met; 0 records are
    // kept in every failing case. "point five" shows that blanks around numbers, a leading "." and
    // a missing final line end are all accepted.
    const struct { const char *name; std::string text; int count; const char *message; } cases[] = {
        {"lower", "\"quelb Data Log\"\r\n", 0, "not a log"},
        {"empty", "", 0, "0"},
        {"few names", "\"Quelb\",\"a\",\"b\"", 0, "0"},
        {"32767", full, 32767, ""},
        {"32768", full + record, 0, "32767"},
        {"no date", header() + record + "2,1,1\r\n", 0, "1"},
        {"unclosed quote", header() + "\"3,1,1,#2026-12-14#\r\n", 0, "0"},
        {"byte 256", header() + record + record + "256,1,1,#2026-12-14#\r\n", 0, "2"},
        {"not finite", header() + "1,inf,1,#2026-12-14#\r\n", 0, "0"},
        {"bad date", header() + "1,1,1,#2026-02-30#\r\n", 0, "0"},
        {"long field", header() + "1," + std::string(kMaxFieldBytes + 1, '1') + ",1,#2026-12-14#\r\n", 0, "0"},
        {"point five", header() + "  9 , .5 ,-0.25,#2026-12-14#", 1, ""},
        {"windows-1252", latin1Names, 0, ""},
    };
    for (const auto &c : cases) {
        const std::string file = path("damaged.log");
        write(file, c.text);
        // The shown name appears only in the "not a log" message; the "Could Not Read From"
        // message uses the real path.
        const ReadResult read = ReadLogFile(file, "shown.log", *records);
        EXPECT_EQ(read.count, c.count) << c.name;
        if (std::string(c.message) == "not a log")
            EXPECT_EQ(read.message, "The Log file shown.log is not a Quelb Log File") << c.name;
        else if (*c.message)
            EXPECT_EQ(read.message, "Could Not Read From " + file + " " + c.message) << c.name;
        else
            EXPECT_EQ(read.message, "") << c.name;
    }
    // These values still come from the "point five" case, because the names-only windows-1252 file
    // read after it left record 0 alone.
    EXPECT_FLOAT_EQ(records->LogCH1[0], 0.5f);
    EXPECT_FLOAT_EQ(records->LogCH2[0], -0.25f);
    EXPECT_EQ(records->LogData[0], 9);
    const ReadResult latin = ReadLogFile(path("damaged.log"), "", *records);
    // The Windows-1252 byte E9 is read back as UTF-8 é.
    EXPECT_EQ(latin.names[0], "caf\u00e9");
}

TEST_F(LogFileTest, ALongRunOfBlanksReadsAsWithoutIt)
{
    // The blanks put the next field across the reader's 64 KiB refill, at
    // each of a few places around it.
    const struct { const char *name; std::string before, after; } cases[] = {
        {"record", header() + "1,", "123.5,-2,#2026-12-14 10:00:00#\r\n9,1,1,#2026-12-14#\r\n"},
        {"date", header() + "7,1,0,", "#2026-12-14 10:00:00#\r\n"},
        {"control file", "\"Remote\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\"\r\n", "123\r\n"},
        // What follows a closing quote or # up to the separator is dropped,
        // however far it runs.
        {"text after a name", header().substr(0, header().size() - 2) + "x", "y\r\n1,2,3,#2026-12-14#\r\n"},
        {"text after a date", header() + "7,1,0,#2026-12-14 10:00:00#x", "y\r\n9,1,1,#2026-12-14#\r\n"},
        {"text after a control name", "\"Remote\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\"x", "y,123\r\n"},
    };
    // A file ReadFields cannot read counts as having no fields, so the comparison still runs.
    const auto fieldTexts = [](const std::string &file) {
        std::vector<std::string> texts;
        for (const RecordField &field : ReadFields(file, 20).value_or(std::vector<RecordField>{}))
            texts.push_back(field.text);
        return texts;
    };
    const std::string plain = path("plain.log"), padded = path("padded.log");
    for (const auto &c : cases) {
        write(plain, c.before + c.after);
        const ReadResult expected = ReadLogFile(plain, "", *records);
        // The expected values are copied out first, because the padded read overwrites the same
        // `records`.
        const uint8_t expectedByte = records->LogData[0];
        const float expectedVolts = records->LogCH1[0];
        const std::vector<std::string> expectedFields = fieldTexts(plain);
        for (size_t shift = 0; shift < 6; ++shift) {
            // The padding ends 3 bytes before offset 65536, plus `shift`, so the next field starts
            // anywhere from 65533 to 65538. For example, a shift of 3 puts it exactly on the
            // boundary.
            const size_t blanks = 65536 - c.before.size() - 3 + shift;
            write(padded, c.before + std::string(blanks, ' ') + c.after);
            const ReadResult read = ReadLogFile(padded, "", *records);
            EXPECT_EQ(read.count, expected.count) << c.name << " " << shift;
            // Only whether a message exists is compared, because a message names its file, and the
            // two files have different names.
            EXPECT_EQ(read.message.empty(), expected.message.empty()) << c.name << " " << shift;
            if (read.count > 0) {
                EXPECT_EQ(records->LogData[0], expectedByte) << c.name << " " << shift;
                EXPECT_EQ(records->LogCH1[0], expectedVolts) << c.name << " " << shift;
            }
            EXPECT_EQ(fieldTexts(padded), expectedFields) << c.name << " " << shift;
        }
    }
}

TEST_F(LogFileTest, NamesThatReadSaveAndReadBackTheSame)
{
    std::string euros;
    for (int i = 0; i < 4096; ++i)
        euros += "\u20ac";
    // Each name as the file holds it: in Windows-1252 or UTF-8, quoted or bare.
    const struct { const char *name; std::string field; } cases[] = {
        {"2000 euro signs in windows-1252", "\"" + std::string(2000, '\x80') + "\""},
        {"4096 euro signs in windows-1252", "\"" + std::string(4096, '\x80') + "\""},
        {"4096 accents in windows-1252", "\"" + std::string(4096, '\xE9') + "\""},
        {"4096 euro signs in UTF-8", "\"" + euros + "\""},
        {"mixed windows-1252", "\"caf\xE9 \x93q\x94\""},
        {"bare with a quote", "ab\"c"},
        {"bare with quotes and blanks", "5\" disk  \"x\""},
        {"comma", "\"a,b\""},
        {"line end inside the quotes", "\"two\r\nlines\""},
        {"text after the quote", "\"ab\"cd"},
        {"date form", "#name#"},
        {"blanks inside the quotes", "\"  x  \""},
        {"empty", "\"\""},
    };
    const std::string record = "1,1.5,-10,#2026-12-14 10:00:00#\r\n";
    for (const auto &c : cases) {
        // The name under test takes the third name line, index 2, between fixed names.
        std::string text = "\"Quelb Data Log   Monday\"\r\n\"s0\"\r\n\"s1\"\r\n" + c.field + "\r\n";
        for (int n = 3; n < 8; ++n)
            text += "\"s" + std::to_string(n) + "\"\r\n";
        write(path("read.log"), text + record);
        const ReadResult first = ReadLogFile(path("read.log"), "", *records);
        EXPECT_EQ(first.count, 1) << c.name;
        // Whatever the first read produced must save and read back unchanged; the raw field itself
        // may not.
        EXPECT_EQ(CreateLogFile(path("saved.log"), "Quelb Data Log   ", first.names), "") << c.name;
        const ReadResult again = ReadLogFile(path("saved.log"), "", *records);
        EXPECT_EQ(again.message, "") << c.name;
        // Compared whole, not printed: some names run to thousands of bytes.
        EXPECT_TRUE(again.names == first.names) << c.name;
    }
}

TEST_F(LogFileTest, NamesOfAnyLengthSaveSoThatTheyReadBack)
{
    std::string euros, mixed;
    for (int i = 0; i < 20000; ++i) {
        euros += "\u20ac";
        // Alternating a 1-byte letter with a 4-byte character puts the length limit in the middle
        // of a character at some positions.
        mixed += i % 2 ? "\xf0\x9f\x99\x82" : "a";
    }
    const std::array<std::string, 8> typed{std::string(20000, 'x'), euros, mixed, "\"quoted\"", "a, \"b\"",
                                           " \"c\" ", "caf\xE9", "#\"d\""};
    ASSERT_EQ(CreateLogFile(path("typed.log"), "Quelb Data Log   ", typed), "");
    const ReadResult first = ReadLogFile(path("typed.log"), "", *records);
    ASSERT_EQ(first.message, "");
    for (size_t n = 0; n < 3; ++n) {
        // A long name is cut to at most kMaxFieldBytes and to more than kMaxFieldBytes − 4, the
        // longest UTF-8 character, and stays a prefix of what was typed. So the cut falls on a
        // character boundary.
        EXPECT_LE(first.names[n].size(), kMaxFieldBytes) << n;
        EXPECT_GT(first.names[n].size(), kMaxFieldBytes - 4) << n;
        EXPECT_TRUE(typed[n].starts_with(first.names[n])) << n;
    }
    // After saving, the quotes in these names read back as apostrophes, and the Windows-1252 é
    // reads back as UTF-8.
    EXPECT_EQ(first.names[3], "'quoted'");
    EXPECT_EQ(first.names[4], "a, 'b'");
    EXPECT_EQ(first.names[5], " 'c' ");
    EXPECT_EQ(first.names[6], "caf\u00e9");
    EXPECT_EQ(first.names[7], "#'d'");
    // A second save and read must then change nothing.
    ASSERT_EQ(CreateLogFile(path("saved.log"), "Quelb Data Log   ", first.names), "");
    EXPECT_TRUE(ReadLogFile(path("saved.log"), "", *records).names == first.names);
}

TEST_F(LogFileTest, VoltsReadAsTheGeneralConversionReadsThem)
{
    const char *texts[] = {"1.5",      "-10",        "9.92",     "0.63",          ".5",       "5.",
                           "-0.01",    "123456789",  "16777217", "0.0000000001",  "1e3",      "-0",
                           "3.14159265", "99999999.9", "0.1",   "-9.921875",     "1234567.891"};
    std::string text = header();
    for (const char *volts : texts)
        text += std::string("1,") + volts + ",0,#2026-12-14#\r\n";
    write(path("volts.log"), text);
    const ReadResult read = ReadLogFile(path("volts.log"), "", *records);
    // Every form in the list reads as a record, including an exponent, a trailing ".", "-0" and
    // more digits than a float holds.
    ASSERT_EQ(read.count, static_cast<int16_t>(std::size(texts)));
    for (size_t i = 0; i < std::size(texts); ++i) {
        float expected = 0;
        // Each value must match the standard from_chars conversion of the same text bit for bit.
        std::from_chars(texts[i], texts[i] + std::strlen(texts[i]), expected);
        EXPECT_EQ(records->LogCH1[i], expected) << texts[i];
    }
}

TEST_F(LogFileTest, AWriteFailingPartWayLeavesTheEarlierRecordsWhole)
{
    const std::string file = path("full.log");
    ASSERT_EQ(CreateLogFile(file, "Quelb Data Log   ", names), "");
    const uint8_t byte = 1;
    ASSERT_EQ(AppendLogRecords(file, std::span(&byte, 1), 0, 0, makeLocalTime(2026, 1, 1, 1, 1, 1)), "");
    const std::string before = contents(file);

    // A file-size limit a few bytes past the end plays a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Ten bytes is less than one record line, so the new record cannot fit.
    small.rlim_cur = before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        AppendLogRecords(file, std::span(&byte, 1), 0, 0, makeLocalTime(2026, 1, 1, 1, 1, 2));
    // The limit and the handler are put back before anything else writes files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(message, "Could Not Write to " + file);
    // The failed append leaves no partial line behind, and the one earlier record still reads.
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(ReadLogFile(file, file, *records).count, 1);

    EXPECT_EQ(CreateLogFile(path("missing/x.log"), "Quelb", names), "Could Not Create " + path("missing/x.log"));
    // Appending to a file in a missing directory reports a write failure.
    EXPECT_EQ(AppendLogRecords(path("missing/x.log"), std::span(&byte, 1), 0, 0, {}),
              "Could Not Write to " + path("missing/x.log"));
}

TEST_F(LogFileTest, SaveAsCopiesAndOntoItselfKeepsTheLog)
{
    const std::string file = path("a.log");
    ASSERT_EQ(CreateLogFile(file, "Quelb Data Log   ", names), "");
    const std::string before = contents(file);
    // Copying a log onto itself, even by a path spelled with ".", leaves it as it was.
    EXPECT_EQ(CopyLogFile(file, file), "");
    EXPECT_EQ(CopyLogFile(file, (dir / "." / "a.log").string()), "");
    EXPECT_EQ(contents(file), before);

    write(path("b.log"), "old");
    // An existing target is replaced whole by the copy.
    EXPECT_EQ(CopyLogFile(file, path("b.log")), "");
    EXPECT_EQ(contents(path("b.log")), before);
    // A missing source is reported as a failure to create the target, and no target file is left.
    EXPECT_EQ(CopyLogFile(path("none.log"), path("c.log")), "Could Not Create " + path("c.log"));
    EXPECT_FALSE(fs::exists(path("c.log")));
}

} // namespace
} // namespace quelb::logfile

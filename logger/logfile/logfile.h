#pragma once
// The data logger's log file: record-text lines written one whole line per
// write, and read back as a stream of fields. No widgets, so the bench tools
// that share these files link it too.
//
// A log is one text field of header, eight text fields of signal names, then
// records of four fields: the input byte, CH1 volts, CH2 volts and the local
// date-time of the write.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelb::logfile {

// Local wall-clock time counted as if it were UTC, so a difference is the
// seconds a clock on the wall shows between two records.
using LocalTime = std::chrono::sys_seconds;

LocalTime makeLocalTime(int year, int month, int day, int hour, int minute, int second);

constexpr int kArraySize = 32769;      // indexes 0 to 32768
constexpr int16_t kMaxRecords = 32767; // a read and a session hold at most this many
// A field's bound, on its text in UTF-8, the form the writer gives it: as
// many bytes as 4096 bytes of Windows-1252 can become, so such a field reads.
// The reader refuses a field over it and the writer cuts a text to it, so
// whatever reads saves and reads back the same.
constexpr size_t kMaxFieldBytes = 3 * 4096;

// What a read fills, indexed by record.
struct LogRecords {
    std::array<uint8_t, kArraySize> LogData{};
    std::array<float, kArraySize> LogCH1{};
    std::array<float, kArraySize> LogCH2{};
    std::array<LocalTime, kArraySize> LogTime{};
};

// raw x 20 / 256 - 10 in single precision: 0 -> -10, 128 -> 0, 255 -> 9.921875.
float RawToVolts(float raw);

// Field texts as a record line writes them.
//
// A text field: the text in UTF-8 (bytes that are not UTF-8 taken as
// Windows-1252, as the reader takes them), cut to the bound at a character's
// start, in quotes. A text holding a " is written bare where it reads back so
// (no comma or line end, no blank or " or # to start, no blank to end); else
// its " become '.
std::string TextField(std::string_view text);
std::string VoltsText(float volts);           // two decimals at most: 1.5, -10, 9.92, 0.63
std::string DateTimeText(LocalTime time);     // #yyyy-mm-dd hh:mm:ss#, #yyyy-mm-dd# at midnight
std::string RecordLine(uint8_t data, float ch1Volts, float ch2Volts, LocalTime time);

// Each procedure returns an empty text on success, else the message to show.
//
// Writes the header line and the eight names to a new file beside the
// target, renamed over it once complete: an existing log is replaced whole
// or not at all.
std::string CreateLogFile(const std::string &path, std::string_view firstLine,
                          const std::array<std::string, 8> &names);

// Appends one record per byte, all lines in one write to the file opened for
// appending (created without header when missing), flushed to the disk
// before success. A short or failed write cuts the file back to its length
// before, so earlier records are never damaged.
std::string AppendLogRecords(const std::string &path, std::span<const uint8_t> bytes, float ch1Raw,
                             float ch2Raw, LocalTime now);

struct ReadResult {
    int16_t count = 0;        // records read; 0 on every failure
    bool namesRead = false;   // the eight names were read (also before a later failure)
    std::array<std::string, 8> names;
    std::string message;      // empty on success
};

// Reads a log into the arrays. logFileName is the name the "not a log"
// message shows. The file is outside input: fields are bounded, the first
// record field must be a whole number 0-255, volts finite numbers and dates in
// the two written forms; text that is not UTF-8 is read as Windows-1252.
ReadResult ReadLogFile(const std::string &path, const std::string &logFileName, LogRecords &records);

// First record from `start` to count - 1 whose byte matches the pattern on
// the mask bits; -1 when none does.
int16_t SearchLog(const LogRecords &records, int16_t count, int16_t start, uint8_t pattern, uint8_t mask);

// Copies the log to the target through a file beside it, renamed over the
// target when complete. A target that is the source itself is left alone.
std::string CopyLogFile(const std::string &source, const std::string &target);

// The same files' rules for the other record-text files (a control file, a
// frequency log).
//
// Replaces the file with the text, whole or not at all; the message
// "Could Not Create " and the path on failure.
std::string CreateTextFile(const std::string &path, std::string_view text);
// Appends the text in one write, as AppendLogRecords does; the message
// "Could Not Write to " and the path on failure.
std::string AppendText(const std::string &path, std::string_view lines);

enum class FieldKind { Plain, Quoted, Date };
struct RecordField {
    std::string text; // without its quotes or # signs
    FieldKind kind;
};
// The first `count` fields of a file, fewer when it ends sooner or a field is
// malformed (unclosed, over the bound); nothing when it does not open.
std::optional<std::vector<RecordField>> ReadFields(const std::string &path, size_t count);
// A plain field holding a whole number 0 to 255.
bool ByteOf(const RecordField &field, uint8_t &out);

} // namespace quelb::logfile

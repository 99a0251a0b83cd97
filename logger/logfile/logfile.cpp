/*
 * Implements the log file's text format and its file handling. Writing builds whole lines (quoted
 * text fields, volts with at most two decimals, #-marked date-times, CR LF). A file is then either
 * replaced whole through ReplacingFile, or appended to in one write that is synced to disk or cut
 * back on failure. Reading streams the file through FieldReader, which hands out one bounded field
 * at a time, and toByte, toVolts and toDateTime check each record field. Text that is not valid
 * UTF-8 is taken as Windows-1252 on both sides.
 */
#include "logfile.h"

#include "file_io.h"
#include "numtext.h"
#include "safeopen.h"
#include "windows1252.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quelb::logfile {
namespace {

using namespace std::chrono;

// The last two decimal digits, zero-padded: 7 gives "07" and 2024 gives "24".
std::string twoDigits(unsigned value)
{
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A strict UTF-8 check: a stray continuation byte or the lead bytes C0, C1 and F5 to FF fail at
// once, which rules out overlong two-byte forms. Each lead byte sets how many 10xxxxxx bytes must
// follow.
bool validUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The sequence's last byte, at i + more, must lie inside the text: a lone C3 at the end
        // gives 0 + 1 >= 1 and fails.
        if (i + more >= text.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode.
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

std::string textOf(std::string_view bytes)
{
    return validUtf8(bytes) ? std::string(bytes) : fromWindows1252(bytes);
}

// The bound holds for the text in UTF-8, where a Windows-1252 byte takes at
// most three bytes.
bool withinBound(std::string_view bytes)
{
    // Up to 4096 bytes pass without conversion, since three output bytes per input byte stay
    // within the bound, and anything over 12288 bytes fails outright. In between, the UTF-8 form
    // is measured: 5000 bytes of accented Windows-1252 letters become 10000 bytes and pass.
    return bytes.size() <= kMaxFieldBytes / 3 ||
           (bytes.size() <= kMaxFieldBytes && textOf(bytes).size() <= kMaxFieldBytes);
}

// A plain field keeps the text whole: nothing ends it early, nothing trimmed,
// nothing makes it a quoted or date field.
bool readsBare(std::string_view text)
{
    // Each test matches the reader. A leading " or # would open a quoted or date field, and blanks
    // at either end are skipped or trimmed. A comma or line end would end the field.
    return !text.empty() && text.front() != '"' && text.front() != '#' && !isBlank(text.front()) &&
           !isBlank(text.back()) && text.find_first_of(",\r\n") == std::string_view::npos;
}

// The file as a stream of fields. At the start of each field the buffer holds
// at least one field's bound of bytes (unless the file ends sooner), so a
// field never straddles a refill; the runs skipped between fields (blanks,
// line ends, text after a closing mark) may, and are skipped across refills.
class FieldReader {
public:
    explicit FieldReader(const std::string &path) : file_(path.c_str()), buffer_(kChunk) {}

    bool isOpen() const { return file_.isOpen(); }

    // Skips what is left of the last field up to and over its separator,
    // then blanks and line ends; true when the file holds no further field.
    bool atEnd()
    {
        for (;;) {
            fill();
            if (toSeparator_) {
                while (pos_ < end_ && buffer_[pos_] != ',' && !isLineEnd(buffer_[pos_]))
                    ++pos_;
                // The skip ran off the buffer before reaching the separator, so the buffer is
                // refilled and the skip goes on.
                if (pos_ == end_ && !eof_)
                    continue;
                toSeparator_ = false;
                // Only a comma is consumed here; a line end is left to the blank and line-end skip
                // below.
                if (pos_ < end_ && buffer_[pos_] == ',')
                    ++pos_;
            }
            while (pos_ < end_ && (isBlank(buffer_[pos_]) || isLineEnd(buffer_[pos_])))
                ++pos_;
            if (pos_ < end_) {
                // The skipped run may have used up the bound of bytes held
                // for the field: it starts here, so refill from here.
                fill();
                return false;
            }
            if (eof_)
                return true;
        }
    }

    enum class Kind { Plain, Quoted, Date };
    struct Field {
        std::string_view text;
        Kind kind = Kind::Plain;
    };

    // The next field; false when none is left, it is longer than the bound,
    // or a quote or date is not closed.
    bool next(Field &field)
    {
        if (atEnd())
            return false;
        const char *data = buffer_.data();
        // Leaves room for a field of the full bound plus its opening and closing marks: a
        // 12288-byte quoted text closes at pos_ + 12289, just inside the limit.
        const size_t limit = std::min(end_, pos_ + kMaxFieldBytes + 2);
        const char open = data[pos_];
        if (open == '"' || open == '#') {
            const char *start = data + pos_ + 1;
            // The first matching mark closes the field; there is no escaped or doubled quote.
            const char *close = static_cast<const char *>(std::memchr(start, open, data + limit - start));
            // With no closing mark within the limit, either the text is too long or the file ended
            // inside it.
            if (!close)
                return false;
            field.text = std::string_view(start, static_cast<size_t>(close - start));
            field.kind = open == '"' ? Kind::Quoted : Kind::Date;
            // Anything between the closing mark and the separator is dropped,
            // by the next call: it may run past the bytes held.
            pos_ = static_cast<size_t>(close - data) + 1;
        } else {
            size_t stop = pos_;
            while (stop < limit && data[stop] != ',' && !isLineEnd(data[stop]))
                ++stop;
            // Stopping at the limit with bytes still held means the field is over the bound.
            // Unless the file has ended, fill keeps more than bound + 8 bytes ahead, so stopping
            // at end_ means the field runs to the end of the file.
            if (stop == limit && stop < end_)
                return false;
            size_t last = stop;
            while (last > pos_ && isBlank(data[last - 1]))
                --last;
            field.text = std::string_view(data + pos_, last - pos_);
            field.kind = Kind::Plain;
            pos_ = stop;
        }
        if (!withinBound(field.text))
            return false;
        toSeparator_ = true;
        return true;
    }

private:
    static constexpr size_t kChunk = 1 << 16;

    void fill()
    {
        // Refills only when at most bound + 8 bytes are left unread: the unread tail moves to the
        // front, and the rest of the buffer is read from the file offset.
        if (eof_ || end_ - pos_ > kMaxFieldBytes + 8)
            return;
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        const size_t got = file_.readAt(offset_, std::span(reinterpret_cast<uint8_t *>(buffer_.data() + end_),
                                                           buffer_.size() - end_));
        offset_ += got;
        end_ += got;
        // A short read counts as the end of the file: a 100-byte file reads 100 of 65536 bytes on
        // the first fill and sets eof_.
        if (end_ < buffer_.size())
            eof_ = true;
    }

    InputFile file_;
    std::vector<char> buffer_;
    uint64_t offset_ = 0;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool toSeparator_ = false; // a field was read: its separator is still ahead
};

// Takes one to three plain digits up to 255: "007" gives 7, while "256", "-1" and "1e2" fail.
bool toByte(const FieldReader::Field &field, uint8_t &out)
{
    const std::string_view t = field.text;
    if (field.kind != FieldReader::Kind::Plain || t.empty() || t.size() > 3)
        return false;
    unsigned value = 0;
    for (const char c : t) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255)
        return false;
    out = static_cast<uint8_t>(value);
    return true;
}

bool toVolts(const FieldReader::Field &field, float &out)
{
    const std::string_view t = field.text;
    if (field.kind != FieldReader::Kind::Plain || t.empty())
        return false;
    // The written form (sign, digits, point, digits) of a mantissa below 2^24
    // with at most ten decimals divides exactly-held numbers: one correctly
    // rounded division gives what the general conversion gives.
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    size_t i = t[0] == '-' ? 1 : 0;
    uint32_t mantissa = 0;
    int digits = 0, decimals = -1;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        // At most nine digits go into the mantissa, so it stays below 10^9 and fits 32 bits; a
        // tenth digit stops the scan and sends the text to the general conversion.
        if (c >= '0' && c <= '9' && digits < 9) {
            mantissa = mantissa * 10 + static_cast<uint32_t>(c - '0');
            ++digits;
            if (decimals >= 0)
                ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    // On the fast path, "9.92" gives 992 / 100 and "-10" gives 10 / 1 negated; a text with no
    // point divides by 1.
    if (i == t.size() && digits > 0 && mantissa < (1u << 24) && decimals <= 10) {
        const float value = static_cast<float>(mantissa) / kPowers[std::max(decimals, 0)];
        out = t[0] == '-' ? -value : value;
        return true;
    }
    float value = 0;
    // The general path also takes exponents. The whole text must be used and the value must be
    // finite, so "1e39", out of float range, and "nan" both fail.
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool digitsAt(std::string_view t, size_t at, size_t count, int &out)
{
    int value = 0;
    for (size_t k = at; k < at + count; ++k) {
        if (t[k] < '0' || t[k] > '9')
            return false;
        value = value * 10 + (t[k] - '0');
    }
    out = value;
    return true;
}

bool toDateTime(const FieldReader::Field &field, LocalTime &out)
{
    const std::string_view t = field.text;
    // Only the two lengths DateTimeText writes are taken: 10 for a date, 19 for a date and time.
    if (field.kind != FieldReader::Kind::Date || (t.size() != 10 && t.size() != 19))
        return false;
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!digitsAt(t, 0, 4, y) || t[4] != '-' || !digitsAt(t, 5, 2, mo) || t[7] != '-' || !digitsAt(t, 8, 2, d))
        return false;
    if (t.size() == 19 && (t[10] != ' ' || !digitsAt(t, 11, 2, h) || t[13] != ':' || !digitsAt(t, 14, 2, mi) ||
                           t[16] != ':' || !digitsAt(t, 17, 2, s)))
        return false;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() refuses a day that does not exist in its month, such as a 29 February outside a leap
    // year; the clock fields are capped at 23:59:59.
    if (!date.ok() || h > 23 || mi > 59 || s > 59)
        return false;
    out = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
    return true;
}

std::string readFailure(const std::string &path, int count)
{
    return "Could Not Read From " + path + " " + std::to_string(count);
}

} // namespace

LocalTime makeLocalTime(int y, int mo, int d, int h, int mi, int s)
{
    return sys_days(year_month_day{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}}) +
           hours(h) + minutes(mi) + seconds(s);
}

float RawToVolts(float raw) { return raw * 20.0f / 256.0f - 10.0f; }

std::string TextField(std::string_view text)
{
    std::string out = textOf(text);
    // The text is cut at the bound, backing up over continuation bytes so that no character is
    // split: the character straddling the cut is dropped whole.
    if (out.size() > kMaxFieldBytes) {
        size_t end = kMaxFieldBytes;
        while ((static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
    }
    // A text holding a " stays bare when readsBare allows it. He said "hi" is written as is, while
    // "x" becomes the quoted field "'x'".
    if (out.find('"') != std::string::npos) {
        if (readsBare(out))
            return out;
        std::replace(out.begin(), out.end(), '"', '\'');
    }
    return '"' + out + '"';
}

std::string VoltsText(float volts)
{
    std::string text = numtext::format(static_cast<double>(volts), "0.##");
    // A trailing point is dropped, so a whole value such as -10 is written without one.
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string DateTimeText(LocalTime time)
{
    // Whole days give the date and the remainder gives the clock. A time exactly at midnight
    // writes the date alone, which toDateTime reads back as the 10-character form.
    const auto dayStart = floor<days>(time);
    const year_month_day date{dayStart};
    const hh_mm_ss clock{time - dayStart};
    std::string text = "#" + std::to_string(static_cast<int>(date.year())) + "-" +
                       twoDigits(static_cast<unsigned>(date.month())) + "-" +
                       twoDigits(static_cast<unsigned>(date.day()));
    if (time != dayStart)
        text += " " + twoDigits(static_cast<unsigned>(clock.hours().count())) + ":" +
                twoDigits(static_cast<unsigned>(clock.minutes().count())) + ":" +
                twoDigits(static_cast<unsigned>(clock.seconds().count()));
    return text + "#";
}

std::string RecordLine(uint8_t data, float ch1Volts, float ch2Volts, LocalTime time)
{
    // For byte 5 with 1.5 V and -10 V, this gives 5,1.5,-10, then the #-marked time and CR LF.
    return std::to_string(data) + "," + VoltsText(ch1Volts) + "," + VoltsText(ch2Volts) + "," +
           DateTimeText(time) + "\r\n";
}

std::string CreateLogFile(const std::string &path, std::string_view firstLine,
                          const std::array<std::string, 8> &names)
{
    std::string text = TextField(firstLine) + "\r\n";
    for (const std::string &name : names)
        text += TextField(name) + "\r\n";
    return CreateTextFile(path, text);
}

std::string CreateTextFile(const std::string &path, std::string_view text)
{
    ReplacingFile file(path.c_str());
    file.write(text);
    return file.commit() ? std::string() : "Could Not Create " + path;
}

std::string AppendLogRecords(const std::string &path, std::span<const uint8_t> bytes, float ch1Raw,
                             float ch2Raw, LocalTime now)
{
    std::string lines;
    // Every record shares the same two readings and the same time, and all the lines go out in one
    // AppendText write.
    for (const uint8_t byte : bytes)
        lines += RecordLine(byte, RawToVolts(ch1Raw), RawToVolts(ch2Raw), now);
    return AppendText(path, lines);
}

std::string AppendText(const std::string &path, std::string_view lines)
{
    const std::string failure = "Could Not Write to " + path;
    // fstat records the length before the write so a failed write can be cut back: a 1000-byte
    // file whose 200-byte write stops at 120 is truncated to 1000.
    const int fd = toolkit::OpenRegularFile(path.c_str(), toolkit::OpenFor::Append, toolkit::Links::Follow);
    if (fd < 0)
        return failure;
    struct stat before;
    bool written = ::fstat(fd, &before) == 0;
    if (written) {
        ssize_t count;
        // Retries only when a signal interrupts the write; a partial write or a failed fdatasync
        // counts as a failure.
        do
            count = ::write(fd, lines.data(), lines.size());
        while (count < 0 && errno == EINTR);
        written = count == static_cast<ssize_t>(lines.size()) && ::fdatasync(fd) == 0;
        if (!written)
            (void)::ftruncate(fd, before.st_size);
    }
    const bool closed = ::close(fd) == 0;
    return written && closed ? std::string() : failure;
}

ReadResult ReadLogFile(const std::string &path, const std::string &logFileName, LogRecords &records)
{
    ReadResult result;
    FieldReader reader(path);
    FieldReader::Field field;
    // A file that does not open or has no first field is reported as a read failure after 0
    // records.
    if (!reader.isOpen() || !reader.next(field)) {
        result.message = readFailure(path, 0);
        return result;
    }
    // The header field only has to begin with Quelb; the rest of it is not checked.
    if (field.text.substr(0, 5) != "Quelb") {
        result.message = "The Log file " + logFileName + " is not a Quelb Log File";
        return result;
    }
    std::array<std::string, 8> names;
    for (std::string &name : names) {
        if (!reader.next(field)) {
            result.message = readFailure(path, 0);
            return result;
        }
        name = textOf(field.text);
    }
    result.names = std::move(names);
    result.namesRead = true;

    int count = 0;
    while (!reader.atEnd()) {
        // Reaching kMaxRecords fails the read rather than cutting it short: a 32768th record gives
        // a failure message with 32767, and count stays 0.
        bool ok = count < kMaxRecords;
        ok = ok && reader.next(field) && toByte(field, records.LogData[count]);
        ok = ok && reader.next(field) && toVolts(field, records.LogCH1[count]);
        ok = ok && reader.next(field) && toVolts(field, records.LogCH2[count]);
        ok = ok && reader.next(field) && toDateTime(field, records.LogTime[count]);
        if (!ok) {
            result.message = readFailure(path, count);
            return result;
        }
        ++count;
    }
    result.count = static_cast<int16_t>(count);
    return result;
}

int16_t SearchLog(const LogRecords &records, int16_t count, int16_t start, uint8_t pattern, uint8_t mask)
{
    // A start below 0 is read as 0, and count is capped at the arrays' size. With pattern 0x05 and
    // mask 0x0F, a byte matches when its low four bits are 0101: 0x35 does, 0x36 does not.
    const int last = std::min<int>(count, kArraySize);
    for (int i = std::max<int>(start, 0); i < last; ++i) {
        if (((records.LogData[i] ^ pattern) & mask) == 0)
            return static_cast<int16_t>(i);
    }
    return -1;
}

std::string CopyLogFile(const std::string &source, const std::string &target)
{
    std::error_code error;
    // A target that is the source file is left alone and counts as success. If either path is
    // missing, the error is set, equivalent gives false and the copy goes ahead.
    if (std::filesystem::equivalent(source, target, error))
        return {};
    const std::string failure = "Could Not Create " + target;
    InputFile in(source.c_str());
    if (!in.isOpen())
        return failure;
    ReplacingFile out(target.c_str());
    std::vector<uint8_t> chunk(1 << 16);
    uint64_t offset = 0;
    for (;;) {
        const size_t got = in.readAt(offset, chunk);
        out.write(std::span(chunk.data(), got));
        offset += got;
        if (got < chunk.size())
            break;
    }
    // A short read ends the loop, so a source that read fewer bytes than its size fails here.
    if (offset != in.size())
        return failure;
    return out.commit() ? std::string() : failure;
}

std::optional<std::vector<RecordField>> ReadFields(const std::string &path, size_t count)
{
    FieldReader reader(path);
    if (!reader.isOpen())
        return std::nullopt;
    std::vector<RecordField> fields;
    FieldReader::Field field;
    // Stops at count fields or at the first malformed one; each text comes back in UTF-8 without
    // its marks.
    while (fields.size() < count && reader.next(field)) {
        const FieldKind kind = field.kind == FieldReader::Kind::Quoted ? FieldKind::Quoted
                               : field.kind == FieldReader::Kind::Date ? FieldKind::Date
                                                                       : FieldKind::Plain;
        fields.push_back({textOf(field.text), kind});
    }
    return fields;
}

bool ByteOf(const RecordField &field, uint8_t &out)
{
    // Any kind but Plain maps to Quoted, so toByte refuses quoted and date fields alike.
    const FieldReader::Kind kind = field.kind == FieldKind::Plain ? FieldReader::Kind::Plain : FieldReader::Kind::Quoted;
    return toByte({field.text, kind}, out);
}

} // namespace quelb::logfile

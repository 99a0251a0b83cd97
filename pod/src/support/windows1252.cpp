/*
 * Converts text between UTF-8 and single-byte Windows-1252. The encoder walks the input with
 * decodeUtf8 and maps each decoded character through byteOf. The decoder widens each byte: bytes
 * 0x80..0x9F go through the 32-entry table, and every other byte is taken as its own code point
 * before appendUtf8 encodes it. Input that cannot be converted becomes '?' one byte at a time, so
 * a conversion never stops early.
 */
#include "windows1252.h"

#include <array>
#include <cstdint>

namespace quelb {
namespace {

// Characters of bytes 0x80..0x9F; the other bytes equal their code points.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char byteOf(char32_t c)
{
    // These two ranges map to themselves; for example U+00E9 becomes byte 0xE9.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // A linear search of the 32 entries, where index i yields byte 0x80 + i. A character in
    // neither range nor the table, such as anything above U+FFFF, yields '?'.
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

void appendUtf8(std::string &out, char32_t c)
{
    // Three bytes are enough for every value fromWindows1252 passes in, since no table entry
    // reaches 0x10000. For example, 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at text[i]; returns its length in bytes, 0 when the
// bytes there are no valid UTF-8 (overlong forms and surrogates included).
size_t decodeUtf8(std::string_view text, size_t i, char32_t &c)
{
    // The caller guarantees that i < text.size().
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before any continuation byte is read.
    if (text.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms; for example, C0 80 decodes to 0, which is below 0x80.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string toWindows1252(std::string_view utf8)
{
    std::string out;
    // Each input character of one or more bytes produces exactly one output byte, so the output is
    // never longer than the input.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const size_t length = decodeUtf8(utf8, i, c);
        out += length ? byteOf(c) : '?';
        // A bad byte advances the position by one, which yields one '?' per byte and
        // resynchronises on the next byte.
        i += length ? length : 1;
    }
    return out;
}

std::string fromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes) {
        const auto value = static_cast<uint8_t>(b);
        appendUtf8(out, value >= 0x80 && value < 0xA0 ? kHighControls[value - 0x80] : value);
    }
    return out;
}

} // namespace quelb

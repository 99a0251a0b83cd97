#pragma once
// What the serial, two-wire, SPI, PS/2 and USB decoders share: a line built
// in place, the hexadecimal digits, the line end, the demo texts' form and
// the callbacks as the decoders ask them.
#include "decodecore/decoders.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quelb::decode {

inline constexpr char kDigits[] = "0123456789ABCDEF";
inline constexpr std::string_view kCrLf = "\r\n";

// A small text built in place, written to the sink in one piece.
class Line {
public:
    Line &operator<<(std::string_view s)
    {
        const size_t n = std::min(s.size(), buf_.size() - used_);
        std::copy_n(s.data(), n, buf_.data() + used_);
        used_ += n;
        return *this;
    }
    Line &operator<<(char c) { return *this << std::string_view(&c, 1); }
    Line &hex(int code) { return *this << kDigits[(code >> 4) & 15] << kDigits[code & 15]; }
    // Blank-padded: 5 gives " 5".
    Line &hexField(int code)
    {
        return code < 16 ? (*this << ' ' << kDigits[code & 15]) : hex(code);
    }
    std::string_view text() const { return {buf_.data(), used_}; }

private:
    std::array<char, 96> buf_{};
    size_t used_ = 0;
};

inline bool keepGoing(const DecodeCallbacks &cb) { return !cb.yield || cb.yield(); }

inline std::string timeText(const DecodeCallbacks &cb, int64_t sample)
{
    return cb.timeText ? cb.timeText(sample) : std::string();
}

// A demo "temp.fil": the lines, then each character in its "Both" form.
std::string cannedText(std::initializer_list<std::string_view> lines, std::string_view characters);

} // namespace quelb::decode

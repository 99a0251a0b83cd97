// The SPI decoder.
#include "decodertext.h"

#include <bit>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelb::decode {
namespace {

// The byte pairs of a "Hex" row waiting to be written.
class SpiRow {
public:
    void add(int sdo, int sdi)
    {
        sdo_[static_cast<size_t>(count_)] = static_cast<uint8_t>(sdo);
        sdi_[static_cast<size_t>(count_)] = static_cast<uint8_t>(sdi);
        ++count_;
    }
    int count() const { return count_; }
    // Without a time (no stamps) the row begins with its "SDO: " line.
    void write(TextSink &out, const std::optional<std::string> &time)
    {
        // One buffer for every row of the decode, sized once and filled in place.
        const auto n = static_cast<size_t>(count_);
        const size_t stamp = time ? 2 * kCrLf.size() + time->size() : 0;
        text_.resize(stamp + 2 * (kLabel.size() + 3 * n + kCrLf.size()) + kCrLf.size());
        char *at = text_.data();
        if (time) {
            at = put(at, kCrLf);
            at = put(at, *time);
            at = put(at, kCrLf);
        }
        at = putLine(at, "SDO: ", sdo_);
        at = putLine(at, "SDI: ", sdi_);
        put(at, kCrLf);
        out.write(text_);
        count_ = 0;
    }

private:
    static constexpr std::string_view kLabel = "SDO: ";

    static char *put(char *at, std::string_view s) { return std::copy(s.begin(), s.end(), at); }
    char *putLine(char *at, std::string_view label, const std::array<uint8_t, kSpiRowCapacity> &bytes) const
    {
        at = put(at, label);
        for (int i = 0; i < count_; ++i) {
            const int b = bytes[static_cast<size_t>(i)];
            at[0] = kDigits[b >> 4];
            at[1] = kDigits[b & 15];
            at[2] = ' ';
            at += 3;
        }
        return put(at, kCrLf);
    }

    std::array<uint8_t, kSpiRowCapacity> sdo_{};
    std::array<uint8_t, kSpiRowCapacity> sdi_{};
    int count_ = 0;
    std::string text_;
};

void writeSpiPair(TextSink &out, int sdo, int sdi, DisplayMode mode)
{
    Line line;
    const auto character = [&](int code) { line << (isPrintable(code) ? static_cast<char>(code) : '.'); };
    if (mode == DisplayMode::Both) {
        line << '\''; character(sdo); line << "' = 0x"; line.hex(sdo) << "  ";
        line << '\''; character(sdi); line << "' = 0x"; line.hex(sdi) << kCrLf;
    } else {
        character(sdo); line << "  "; character(sdi); line << kCrLf;
    }
    out.write(line.text());
}

// The byte a data line sent: `levels` holds its level at each of the 16
// clock transitions (bit t for transition t + 1), of which every other one,
// from `first` on, is a sampling edge.
constexpr auto kEvenBits = [] {
    std::array<uint8_t, 256> t{}; // bits 0, 2, 4, 6 of the index as bits 0..3
    for (unsigned i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>((i & 1) | ((i >> 1) & 2) | ((i >> 2) & 4) | ((i >> 3) & 8));
    return t;
}();
constexpr auto kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned b = 0; b < 8; ++b)
            t[i] |= static_cast<uint8_t>(((i >> b) & 1) << (7 - b));
    return t;
}();
inline int spiByte(unsigned levels, int first, bool msbFirst)
{
    const unsigned x = levels >> first;
    // The first bit received in bit 0, where lsb first leaves it.
    const unsigned lsbFirst = kEvenBits[x & 0xFF] | (kEvenBits[(x >> 8) & 0xFF] << 4);
    return msbFirst ? kReversed[lsbFirst] : static_cast<int>(lsbFirst);
}

// Which of the 16 samples have a line of `mask` high, bit k for sample k.
inline unsigned linesHigh(const std::array<uint8_t, 16> &v, uint8_t mask)
{
#if defined(__SSE2__)
    const __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v.data())),
                                    _mm_set1_epi8(static_cast<char>(mask)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()))) ^ 0xFFFF;
#else
    unsigned high = 0;
    for (unsigned k = 0; k < 16; ++k)
        high |= static_cast<unsigned>((v[k] & mask) != 0) << k;
    return high;
#endif
}

// The clock's changes in the 128 samples from `from` on, when they all lie
// inside the buffer and before `limit`; none otherwise.
struct ClockWindow {
    uint64_t low = 0;
    uint64_t high = 0;
};
inline ClockWindow clockWindow(const SampleSpan &s, int64_t from, int64_t limit, uint8_t mask)
{
    // from <= limit here, so the difference cannot overflow.
    if (from < 1 || from > s.size - 128 || limit - from < 128)
        return {};
    return {changesFrom(s.data + from, mask), changesFrom(s.data + from + 64, mask)};
}

} // namespace

DecodeResult decodeSpi(const SampleSpan &s, const DecodeRange &range, const SpiOptions &options,
                       const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t ss = options.ssMask, sck = options.sckMask, so = options.soMask, si = options.siMask;
    const int64_t limit = range.end - 1;
    SpiRow row;
    ChangeScanner clock(s, sck);
    int64_t p = range.start;
    // The time text is asked for only when the row shows it.
    const auto stamp = [&](int64_t at) {
        return options.rowTimeStamp ? std::optional<std::string>(timeText(cb, at)) : std::nullopt;
    };
    const auto finish = [&](int64_t position, DecodeEnd end) {
        if (row.count() > 0)
            row.write(out, stamp(limit));
        return DecodeResult{position, end};
    };
    for (;;) {
        if (!keepGoing(cb))
            return finish(p, DecodeEnd::Stopped);
        // Inside a frame the select line is already low: no search needed.
        if (ss != 0 && !(p < limit && (s.at(p) & ss) == 0)) {
            const int64_t selected = findChange(s, p, limit, ss, ss);
            reportProgress(cb, p, selected);
            p = selected;
        }
        if (p >= limit)
            return finish(p, DecodeEnd::Finished);
        // Options change only at yield points, so one read per byte is a
        // read at every use.
        const bool soOnRising = options.soOnRising, siOnRising = options.siOnRising, msbFirst = options.msbFirst;
        const bool wasHigh = (s.at(p) & sck) != 0;
        const int64_t begin = p;
        // The sample at each transition and where it lies.
        std::array<uint8_t, 16> values{};
        std::array<int64_t, 16> at{};
        bool dropped = false;
        // Dense traffic: the byte's transitions are the set bits of one
        // 128-sample window, all before the limit, so they are taken without
        // a search or a test each, and the select line is tested afterwards.
        const int64_t from = p + 1;
        ClockWindow w = clockWindow(s, from, limit, sck);
        int t = 0;
        for (; t < 16 && (w.low | w.high) != 0; ++t) {
            const bool inLow = w.low != 0;
            const int64_t d = from + (inLow ? std::countr_zero(w.low) : 64 + std::countr_zero(w.high));
            if (inLow)
                w.low &= w.low - 1;
            else
                w.high &= w.high - 1;
            at[static_cast<size_t>(t)] = d;
            values[static_cast<size_t>(t)] = s.data[d];
        }
        if (t > 0) {
            // Transitions 1 to 14 end the byte when the select line is high.
            const unsigned deselected = linesHigh(values, ss) & ((1u << t) - 1) & 0x3FFF;
            dropped = deselected != 0;
            p = at[static_cast<size_t>(dropped ? std::countr_zero(deselected) : t - 1)];
        }
        for (; t < 16 && !dropped; ++t) {
            const int64_t d = clock.next(p, limit);
            if (d >= limit) {
                reportProgress(cb, begin, d);
                return finish(d, DecodeEnd::Finished);
            }
            p = d;
            values[static_cast<size_t>(t)] = s.at(d);
            dropped = t < 14 && (values[static_cast<size_t>(t)] & ss) != 0;
        }
        reportProgress(cb, begin, p);
        if (dropped)
            continue;
        // The first transition rises when the clock was low; each line is
        // sampled on every other transition, from the first one that is its edge.
        const int sdo = spiByte(linesHigh(values, so), soOnRising == wasHigh ? 1 : 0, msbFirst);
        const int sdi = spiByte(linesHigh(values, si), siOnRising == wasHigh ? 1 : 0, msbFirst);
        if (options.display == DisplayMode::Hex) {
            row.add(sdo, sdi);
            if (std::min(options.bytesPerRow, double{kSpiRowCapacity}) <= row.count())
                row.write(out, stamp(p));
        } else {
            writeSpiPair(out, sdo, sdi, options.display);
        }
    }
}

std::string spiDemoText()
{
    return cannedText({"Decoding SPI serial bus transactions between the X1 and X2 cursors.", "Please wait..."},
                      "Quelb WJ");
}

} // namespace quelb::decode

// The USB decoding core: packet search, bit sampling at low and full speed,
// de-stuffing, the setup-stage state and the PID dispatch.
#include "decodecore/usb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelb::decode {
namespace {

constexpr uint8_t kSe0 = 0, kSe1 = 3;
constexpr int kMaxBits = 9000;
// The bit list takes one entry past the 9000-bit limit (an end of packet
// after the 9000th bit) and de-stuffing reads one entry past that; the setup
// fields read the de-stuffed entries 16 .. 79 whatever the packet's length.
constexpr size_t kListSize = kMaxBits + 2;
// Room past the lists for reads of whole words (never part of a result).
constexpr size_t kPad = 64;

int64_t truncatePosition(double x)
{
    constexpr double kLimit = 9223372036854775808.0;
    if (!(x < kLimit))
        return std::numeric_limits<int64_t>::max();
    if (x < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

class Decoder {
public:
    Decoder(const SampleSpan &samples, const UsbSettings &settings, const UsbPolicy &policy,
            const DecodeCallbacks &callbacks, UsbWriter &writer)
        : s_(samples), set_(settings), policy_(policy), cb_(callbacks), out_(writer),
          both_(static_cast<uint8_t>(settings.dPlusMask | settings.dMinusMask)),
          S_(settings.samplesPerSecond / (settings.fullSpeed ? 12000000.0 : 1500000.0)), E_(settings.end),
          bits_(kListSize + kPad, 0), stuffed_(kListSize + kPad, 0), before_(kListSize + kPad, 0)
    {
        // Whole samples per bit: full-speed positions stay whole numbers, and
        // at low speed the reads of a run follow from its length.
        wholeS_ = S_ == std::floor(S_) && S_ >= 1 && S_ < 1e9;
        // The first count the restarted counter (S/2 + 1) reaches S at.
        if (wholeS_) {
            firstRead_ = static_cast<int64_t>(std::max(0.0, std::ceil(S_ - (S_ / 2 + 1))));
            if (S_ >= 2)
                reciprocal_ = std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(S_) + 1;
        }
        for (int v = 0; v < 256; ++v)
            states_[static_cast<size_t>(v)] =
                static_cast<uint8_t>(((v & set_.dPlusMask) ? 1 : 0) | ((v & set_.dMinusMask) ? 2 : 0));
    }

    DecodeResult run()
    {
        int64_t p = set_.start;
        // One scanner for the searches and the low-speed runs: a packet's
        // start then comes from the window its search left loaded.
        ChangeScanner scan(s_, both_);
        for (;;) {
            if (cb_.yield && !cb_.yield())
                return {p, DecodeEnd::Stopped};
            count_ = 0;
            const uint8_t ref = static_cast<uint8_t>(s_.at(p) & both_);
            prevDp_ = (ref & set_.dPlusMask) != 0 ? 1 : 0;
            const int64_t stop = E_ - 1;
            const int64_t found = p < stop ? scan.next(p, stop) : p;
            reportProgress(cb_, p == std::numeric_limits<int64_t>::min() ? p : p - 1, found);
            if (found >= stop)
                return {found, DecodeEnd::Finished};
            packetStart_ = found;
            const Outcome o = !set_.fullSpeed ? (policy_.fixedLowSpeedStep ? sampleFixedStep(found) : sampleLow(found, scan))
                              : wholeS_       ? sampleFull<int64_t>(found)
                                              : sampleFull<double>(found);
            if (o.end)
                return {o.next, DecodeEnd::Finished};
            p = o.next;
        }
    }

private:
    struct Outcome {
        bool end;     // decoding ends
        int64_t next; // else the next search start
    };

    int64_t position(double x) const { return policy_.roundPositions ? roundPosition(x) : truncatePosition(x); }
    uint8_t state(int64_t i) const { return states_[s_.at(i)]; }
    uint8_t stateAt(double t) const { return state(position(t)); }

    // Appends a bit; false when the packet has grown past the limit.
    bool append(uint8_t entry)
    {
        bits_[static_cast<size_t>(count_++)] = entry;
        return count_ <= kMaxBits;
    }
    Outcome abandon(double t)
    {
        setupPending_ = false;
        return {false, position(S_ * 2.6 + t)};
    }
    Outcome endOfPacket(double t)
    {
        if (t >= static_cast<double>(E_ - 1))
            return {true, 0};
        const int64_t next = position(S_ * policy_.resumeBits + t + policy_.resumeSamples);
        if (count_ < 2)
            setupPending_ = false;
        else
            decodePacket();
        return {false, next};
    }
    // Low speed: a phase counter restarts at S/2 + 1 at every change of the
    // lines and a bit is read each time it reaches S.
    Outcome sampleLow(int64_t P, ChangeScanner &scan)
    {
        return wholeS_ ? sampleLowRuns(P, scan) : sampleLowStepwise(P, scan);
    }

    // Whole samples per bit: as the counter restarts at every change, the
    // reads of a run lie at its change + firstRead_, then every S samples up
    // to the next change, so each run costs one division. Its entries are the
    // NRZI bit of its level followed by ones (all 3 for SE1), stored eight at
    // a time; restoreTail puts back what the last store wrote past the end.
    Outcome sampleLowRuns(int64_t P, ChangeScanner &scan)
    {
        const auto S = static_cast<int64_t>(S_);
        uint8_t *bits = bits_.data();
        int64_t count = count_;
        uint8_t prevDp = prevDp_;
        const auto keep = [&] {
            count_ = static_cast<int>(count);
            prevDp_ = prevDp;
            restoreTail();
        };
        uint8_t level = static_cast<uint8_t>(s_.at(P) & both_);
        int64_t c = P;
        for (;;) {
            const int64_t d = scan.next(c, E_); // the run is c .. d - 1
            const int64_t at = c + firstRead_;
            if (at < d) {
                const uint8_t cur = states_[level];
                if (cur == kSe0) {
                    bits[count++] = 2;
                    keep();
                    return endOfPacket(static_cast<double>(at));
                }
                const int64_t n = std::min(static_cast<int64_t>(wholeSteps(static_cast<uint64_t>(d - 1 - at))) + 1,
                                           int64_t{kMaxBits} + 1 - count);
                const uint64_t fill = (cur == kSe1 ? uint64_t{3} : uint64_t{1}) * 0x0101010101010101;
                for (int64_t k = 0; k < n; k += 8)
                    std::memcpy(bits + count + k, &fill, 8);
                const uint8_t dp = cur & 1;
                bits[count] = cur == kSe1 ? 3 : static_cast<uint8_t>(1 ^ dp ^ prevDp);
                prevDp = dp;
                count += n;
                if (count > kMaxBits) {
                    keep();
                    return abandon(static_cast<double>(at + (n - 1) * S));
                }
            }
            if (d >= E_)
                break;
            c = d;
            level = static_cast<uint8_t>(s_.at(d) & both_);
        }
        keep();
        return {true, 0};
    }

    // floor(span / S) for whole S: one multiplication by the rounded-up
    // reciprocal, exact for spans below 2^32.
    uint64_t wholeSteps(uint64_t span) const
    {
        if (reciprocal_ != 0 && span <= std::numeric_limits<uint32_t>::max())
            return static_cast<uint64_t>((static_cast<unsigned __int128>(span) * reciprocal_) >> 64);
        return span / static_cast<uint64_t>(S_);
    }

    // The entries from count_ on as they were before this packet (the last
    // store of a run may have written up to seven past its entries), and
    // the packet's entries kept for the next.
    void restoreTail()
    {
        const auto n = static_cast<size_t>(count_);
        std::memcpy(bits_.data() + n, before_.data() + n, 8);
        std::memcpy(before_.data(), bits_.data(), n);
    }

    // Fractional samples per bit: the counter is kept as the literal steps
    // keep it, one sample at a time within each run.
    Outcome sampleLowStepwise(int64_t P, ChangeScanner &scan)
    {
        const double restart = S_ / 2 + 1;
        double phi = restart;
        uint8_t cur = state(P), curByte = static_cast<uint8_t>(s_.at(P) & both_);
        // The bit list and the previous D+ level in locals (see sampleFull).
        uint8_t *bits = bits_.data();
        int count = count_;
        uint8_t prevDp = prevDp_;
        const auto keep = [&] {
            count_ = count;
            prevDp_ = prevDp;
        };
        int64_t t = P;
        while (t < E_) {
            const uint8_t here = static_cast<uint8_t>(s_.at(t) & both_);
            if (here != curByte) {
                curByte = here;
                cur = states_[here];
                phi = restart;
            }
            // Samples t .. run - 1 all hold `cur`.
            const int64_t run = scan.next(t, E_);
            for (; t < run; ++t) {
                if (phi < S_) {
                    phi += 1;
                    continue;
                }
                phi -= S_;
                if (cur == kSe0) {
                    bits[count++] = 2;
                    keep();
                    return endOfPacket(static_cast<double>(t));
                }
                const uint8_t dp = cur & 1;
                bits[count++] = cur == kSe1 ? 3 : static_cast<uint8_t>(1 ^ dp ^ prevDp);
                prevDp = dp;
                if (count > kMaxBits) {
                    keep();
                    return abandon(static_cast<double>(t));
                }
                phi += 1;
            }
        }
        keep();
        return {true, 0};
    }

    // Steps t = P, P + S, ... while t <= E - 1 (or < E), each bit the state
    // S/2 after its step.
    Outcome sampleFixedStep(int64_t P)
    {
        const double half = S_ / 2;
        const auto inRange = [&](double t) {
            return policy_.boundInclusive ? t <= static_cast<double>(E_ - 1) : t < static_cast<double>(E_);
        };
        for (double t = static_cast<double>(P); inRange(t); t += S_) {
            const uint8_t st = stateAt(t + half);
            if (st == kSe0) {
                append(2);
                return endOfPacket(t);
            }
            const uint8_t dp = st & 1;
            if (!append(st == kSe1 ? 3 : static_cast<uint8_t>(1 ^ dp ^ prevDp_)))
                return abandon(t);
            prevDp_ = dp;
        }
        return {true, 0};
    }

    // Full speed with positions as doubles, or as whole numbers when the
    // samples per bit are whole (then every position is, and reads need no
    // rounding).
    template <typename T> Outcome sampleFull(int64_t P)
    {
        constexpr bool whole = std::is_same_v<T, int64_t>;
        auto read = [&](T at) {
            if constexpr (whole)
                return s_.at(at);
            else
                return s_.at(position(at));
        };
        auto stateOf = [&](T at) { return states_[read(at)]; };
        auto inRange = [&](T at) {
            if constexpr (whole)
                return at < E_;
            else
                return policy_.boundInclusive ? at <= static_cast<double>(E_ - 1) : at < static_cast<double>(E_);
        };
        const T step = static_cast<T>(S_);
        const T endT = static_cast<T>(E_), last = static_cast<T>(E_ - 1);
        T t = static_cast<T>(P);
        // Alignment, for the packet's first bit only.
        if (inRange(t)) {
            const bool a = read(t) & set_.dPlusMask, b = read(t + 1) & set_.dPlusMask,
                       c = read(t + 2) & set_.dPlusMask;
            if (!(a == b && c != a) && b == c && c != a)
                t = t + 1;
        }
        // The bit list and the previous D+ level are kept in locals here:
        // byte stores into the list would otherwise make every member be
        // read again after each bit.
        uint8_t *bits = bits_.data();
        int count = count_;
        uint8_t prevDp = prevDp_;
        const bool preferSe0 = policy_.preferSe0;
        const auto keep = [&] {
            count_ = count;
            prevDp_ = prevDp;
        };
        while (inRange(t)) {
            const uint8_t x = stateOf(t), y = stateOf(t + 1);
            uint8_t chosen = x;
            if (x == kSe0 || x == kSe1)
                chosen = y;
            else if ((x ^ y) == 3) {
                chosen = y;
                t = t + 1;
            } else if (preferSe0 && y == kSe0)
                chosen = y;
            if (chosen == kSe0) {
                keep();
                bool high = false;
                if (t + 6 < endT)
                    for (int k = 0; k <= 6 && !high; ++k)
                        high = stateOf(t + k) != kSe0;
                if (high) {
                    append(2);
                    return endOfPacket(static_cast<double>(t));
                }
                out_.reset();
                for (T v = t; v <= last; v += step)
                    if (stateOf(v) != kSe0)
                        return {false, whole ? static_cast<int64_t>(v) : position(static_cast<double>(v))};
                return {true, 0};
            }
            const uint8_t dp = chosen & 1;
            bits[count++] = chosen == kSe1 ? 3 : static_cast<uint8_t>(1 ^ dp ^ prevDp);
            prevDp = dp;
            if (count > kMaxBits) {
                keep();
                return abandon(static_cast<double>(t));
            }
            t += step;
        }
        keep();
        return {true, 0};
    }

    int field(size_t from, int entries) const
    {
        if (entries == 8) {
            // Eight entries of 0 or 1 (the usual case) in one multiplication:
            // entry k lands on bit 56 + k.
            uint64_t x;
            std::memcpy(&x, stuffed_.data() + from, 8);
            if ((x & ~uint64_t{0x0101010101010101}) == 0)
                return static_cast<int>((x * uint64_t{0x0102040810204080}) >> 56);
        }
        int value = 0;
        for (int k = 0; k < entries; ++k)
            value += stuffed_[from + static_cast<size_t>(k)] << k;
        return value;
    }

    // Bit k: entry k of the 64 from `at` is not 0.
    static uint64_t nonZeroMask(const uint8_t *at)
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * k));
            mask |= static_cast<uint64_t>(static_cast<uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero))))
                    << (16 * k);
        }
        return mask;
#else
        uint64_t mask = 0;
        for (int k = 0; k < 64; ++k)
            mask |= static_cast<uint64_t>(at[k] != 0) << k;
        return mask;
#endif
    }

    // Copies bits_[0 .. count_] (one past the last entry) into stuffed_,
    // dropping the entry after every six non-zero ones; returns the count
    // copied. Works on up to 58 entries at a time: a mask of their non-zero
    // flags, with the run carried in from before, shows the first entry to
    // drop, and everything before it is copied in one piece.
    size_t destuff()
    {
        constexpr size_t kChunk = 58; // 64 less the longest run carried in
        const uint8_t *B = bits_.data();
        uint8_t *D = stuffed_.data();
        const size_t n = static_cast<size_t>(count_) + 1;
        size_t i = 0, L = 0;
        unsigned run = 0;
        while (i < n) {
            const size_t len = std::min(kChunk, n - i);
            const uint64_t nonZero = nonZeroMask(B + i) & ((uint64_t{1} << len) - 1);
            // Bit p of `six`: the entries p .. p + 5 of the run-prefixed mask
            // are all non-zero, so the entry after them is dropped.
            const uint64_t v = nonZero << run | ((uint64_t{1} << run) - 1);
            const uint64_t six = v & v >> 1 & v >> 2 & v >> 3 & v >> 4 & v >> 5;
            const size_t drop = six ? static_cast<size_t>(__builtin_ctzll(six)) + 6 - run : len;
            if (drop < len) {
                std::memcpy(D + L, B + i, drop);
                L += drop;
                i += drop + 1;
                run = 0;
                continue;
            }
            std::memcpy(D + L, B + i, len);
            L += len;
            i += len;
            // The non-zero entries at the chunk's end (with the run before
            // it when the whole chunk is non-zero).
            const uint64_t ended = ~v & ((uint64_t{1} << (len + run)) - 1);
            run = ended ? static_cast<unsigned>(len + run - 64 + __builtin_clzll(ended)) : run + static_cast<unsigned>(len);
        }
        return L;
    }

    void decodePacket()
    {
        // De-stuffing: after six non-zero entries the next one is dropped,
        // whatever it holds; the entry past the final 2 is taken as well.
        const size_t L = destuff();
        const auto &D = stuffed_;
        if (policy_.syncCheck && !(D[0] == 0 && D[1] == 0 && D[2] == 0 && D[3] == 0 && D[4] == 0 && D[5] == 0 &&
                                   D[6] == 0 && D[7] == 1))
            out_.noSync();
        if (setupPending_ && D[8] == 1 && D[9] == 1 && D[10] == 0 && D[11] <= 1) {
            UsbSetup setup;
            for (size_t k = 0; k < 8; ++k)
                setup.bytes[k] = field(16 + 8 * k, 8);
            setupPending_ = false;
            out_.setupRequest(setup);
        }
        const bool plain = D[8] <= 1 && D[9] <= 1 && D[10] <= 1 && D[11] <= 1;
        const int pid = plain ? field(8, 4) : -1;
        const int64_t P = packetStart_;
        switch (pid) {
        case 0x1:
        case 0x9:
        case 0xD:
            out_.token(pid == 0x1 ? UsbPacket::Out : pid == 0x9 ? UsbPacket::In : UsbPacket::Setup, P, field(16, 7),
                       field(23, 4));
            setupPending_ = pid == 0xD;
            break;
        case 0x5:
            out_.sof(P, field(16, 11));
            setupPending_ = false;
            break;
        case 0x3:
        case 0xB: {
            bytes_.clear();
            for (size_t k = 0; 16 + 8 * k + 19 <= L; ++k)
                bytes_.push_back(field(16 + 8 * k, 8));
            out_.data(pid == 0x3 ? UsbPacket::Data0 : UsbPacket::Data1, P, bytes_);
            break;
        }
        case 0x2:
            out_.handshake(UsbPacket::Ack);
            break;
        case 0xA:
            out_.handshake(UsbPacket::Nak);
            break;
        case 0xE:
            out_.handshake(UsbPacket::Stall);
            break;
        default:
            out_.invalid();
        }
    }

    const SampleSpan &s_;
    const UsbSettings &set_;
    const UsbPolicy &policy_;
    const DecodeCallbacks &cb_;
    UsbWriter &out_;
    const uint8_t both_;
    const double S_;
    const int64_t E_;
    bool wholeS_ = false;
    std::array<uint8_t, 256> states_{}; // line state (bit 0 D+, bit 1 D-) of each sample value
    std::vector<uint8_t> bits_, stuffed_;
    // bits_ as it stood after the last packet (low speed with whole samples
    // per bit): what restoreTail puts back.
    std::vector<uint8_t> before_;
    int64_t firstRead_ = 0;
    uint64_t reciprocal_ = 0; // 2^64 / S rounded up, for S >= 2
    std::vector<int> bytes_;
    int count_ = 0;
    uint8_t prevDp_ = 0; // 0 or 1
    bool setupPending_ = false;
    int64_t packetStart_ = 0;
};

} // namespace

DecodeResult decodeUsb(const SampleSpan &samples, const UsbSettings &settings, const UsbPolicy &policy,
                       const DecodeCallbacks &callbacks, UsbWriter &writer)
{
    return Decoder(samples, settings, policy, callbacks, writer).run();
}

} // namespace quelb::decode

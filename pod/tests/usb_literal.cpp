/*
 * Decodes a sampled byte buffer, in which each bit is one channel, as low- or full-speed USB
 * traffic and produces text, in two variants. `window` also records progress positions; `library`
 * also writes a binary stream of data payloads, each with a millisecond stamp. Both scan from a
 * start index for the first change on D+ or D-, sample bits into B (0 for a D+ change, 1 for no
 * change, 2 for SE0/EOP, 3 for SE1), drop stuffed bits into D with `destuff`, and then read the
 * PID and fields from D with `pidOf` and `fieldOf`. Decoding resumes a few bit times after each
 * packet ends. A SETUP token sets `setupPending`, so the next DATA0/DATA1 packet is also printed
 * as a standard request by `requestText`. B and D are reused across packets without being cleared.
 */
#include "usb_literal.h"

#include <cmath>
#include <cstdio>

namespace usbliteral {
namespace {

// Reads the 8-byte request carried in a destuffed DATA packet: byte k is taken LSB first from
// D[16+8k]. `items` wraps numbers in spaces, which is the window's style. A bRequest not listed
// here, such as 2 or 4, gives an empty string.
std::string requestText(const std::vector<int> &D, bool items)
{
    auto byte = [&](int k) {
        int v = 0;
        for (int j = 0; j < 8; ++j)
            v += D[static_cast<size_t>(16 + 8 * k + j)] * (1 << j);
        return v;
    };
    auto num = [&](int v) { return items ? " " + std::to_string(v) + " " : std::to_string(v); };
    // The 16-bit fields are little-endian, and `type` is wValue's high byte. For example, bytes 2
    // and 3 equal to 0x00 and 0x02 give wValue 512 and type 2, which prints CONFIG.
    const int bRequest = byte(1), wValue = byte(2) + 256 * byte(3), wIndex = byte(4) + 256 * byte(5),
              wLength = byte(6) + 256 * byte(7), type = byte(3);
    std::string o;
    if (bRequest == 0)
        o = "GET_STATUS ";
    if (bRequest == 1)
        o = "CLEAR_FEATURE ";
    if (bRequest == 3)
        o = "SET_FEATURE ";
    if (bRequest == 5)
        o = "SET_ADDRESS " + num(wValue);
    if (bRequest == 6) {
        o = "GET DESCRIPTOR ";
        if (type == 1)
            o += "DEVICE ";
        if (type == 2)
            o += "CONFIG ";
        if (type == 3)
            o += "STRING ";
        o += "Length:" + num(wLength);
    }
    if (bRequest == 7)
        o = "SET_DESCRIPTOR ";
    if (bRequest == 8)
        o = "GET_CONFIGURATION ";
    if (bRequest == 9)
        o = "SET_CONFIGURATION " + num(wValue);
    if (bRequest == 10)
        o = "GET_INTERFACE ";
    if (bRequest == 11)
        o = "SET_INTERFACE Alt Setting:" + num(wValue) + (items ? " Interface:" : "  Interface:") + num(wIndex);
    if (bRequest == 12)
        o = "SYNC_FRAME ";
    return o;
}

// Builds an n-bit number LSB first from D[from..from+n-1]. For example, D[16..22] = 1,0,1,0,0,0,0
// gives an address of 5.
int fieldOf(const std::vector<int> &D, int from, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k)
        v += D[static_cast<size_t>(from + k)] * (1 << k);
    return v;
}

// De-stuffs B[0 .. n] (one past the last entry) into D; returns L.
int destuff(const std::vector<int> &B, int n, std::vector<int> &D)
{
    // `run` counts consecutive copied non-zero entries (a 1, or a 2/3 marker). After six of them,
    // the next entry is the stuffed bit and is dropped whatever its value, and `run` restarts. For
    // example, B = 1,1,1,1,1,1,0,1 gives D = 1,1,1,1,1,1,1 and L = 7.
    int L = 0, run = 0;
    // The bound is inclusive, so B[n], one past the last entry written for this packet, is copied
    // as well. B holds 9002 entries and the callers never pass an n above 9001.
    for (int i = 0; i <= n; ++i) {
        if (run < 6) {
            D[static_cast<size_t>(L++)] = B[static_cast<size_t>(i)];
            run = run + 1;
            if (B[static_cast<size_t>(i)] == 0)
                run = 0;
        } else {
            run = 0;
        }
    }
    return L;
}

// PID entries D8..D11 as a number, -1 when one of them is 2 or 3.
int pidOf(const std::vector<int> &D)
{
    // D0..D7 hold SYNC and D8..D11 hold the PID, LSB first. A value of 2 or 3 here is a line-state
    // marker, not a bit.
    for (int i = 8; i < 12; ++i)
        if (D[static_cast<size_t>(i)] > 1)
            return -1;
    return fieldOf(D, 8, 4);
}

// None means the samples ran out inside a packet. Eop means an SE0 ended the packet, so B's last
// entry is 2. Abandon means more than 9000 entries were read without an EOP. Reset means a long
// SE0 at full speed.
enum How { None, Eop, Abandon, Reset };

} // namespace

// Each pass of the outer loop finds the next activity, decodes one packet and appends its text.
// The function returns only when a scan reaches the end of the range.
WindowRun window(const std::vector<uint8_t> &samples, int64_t rangeStart, int64_t rangeEnd, int dPlus, int dMinus,
                 bool fullSpeed, double samplesPerSecond, double F, bool sof,
                 const std::function<std::string(int64_t)> &timeText)
{
    WindowRun r;
    const int64_t size = static_cast<int64_t>(samples.size());
    // Rounds a fractional index to the nearest sample. Indices outside [0, size) read the last
    // sample.
    auto logged = [&](double index) -> int {
        const int64_t i = static_cast<int64_t>(std::nearbyint(index));
        return i < 0 || i >= size ? samples.back() : samples[static_cast<size_t>(i)];
    };
    const int dpm = 1 << dPlus, dmm = 1 << dMinus;
    const double R = fullSpeed ? 12000000 : 1500000;
    // S is samples per bit. For example, 24e6 samples per second gives 2 at full speed and 16 at
    // low speed.
    const double S = samplesPerSecond / R;
    const int64_t E = rangeEnd;
    std::vector<int> B(9002, 0), D(9002, 0);
    std::string &o = r.file;
    bool haveLast = false, setupPending = false;
    int lastAddr = 0;
    // F == 0 means no address filter. Otherwise the most recent token's address must equal F, so
    // nothing passes before the first token.
    auto lastPasses = [&] { return F == 0 || (haveLast && F == lastAddr); };
    auto item = [](int v) { return " " + std::to_string(v) + " "; };
    auto timeField = [&](int64_t P) {
        std::string t = timeText(P);
        if (t.size() < 9)
            t.append(9 - t.size(), ' ');
        return t + " ";
    };
    int64_t next = rangeStart;
    for (;;) {
        int64_t p = next, P = 0;
        int n = 0;
        // D+ at the idle start is the NRZI reference for the first bit, so SYNC's first transition
        // decodes as 0.
        int prevDp = logged(static_cast<double>(p)) & dpm;
        const int refDp = prevDp, refDm = logged(static_cast<double>(p)) & dmm;
        for (;;) {
            // Only positions that the idle scan visits are checked, so multiples of 2^20 skipped
            // by packet decoding or by `next` jumps are not recorded.
            if (p % 1048576 == 0)
                r.progress.push_back(p);
            if (p >= E - 1)
                return r;
            const int v = logged(static_cast<double>(p));
            if ((v & dmm) != refDm || (v & dpm) != refDp) {
                P = p;
                break;
            }
            p = p + 1;
        }
        How how = None;
        double tEnd = 0;
        if (!fullSpeed) {
            // `phi` is reset to S/2+1 at every edge, and a bit is sampled each time it reaches S.
            // With S = 16, phi is 9 at an edge at t, so the first sample falls at t+7; phi then
            // drops to 0, and later samples fall at t+23 and t+39, near the middle of each bit.
            double phi = S / 2 + 1;
            int curDp = logged(static_cast<double>(P)) & dpm, curDm = logged(static_cast<double>(P)) & dmm;
            for (double t = static_cast<double>(P); t <= static_cast<double>(E - 1); t = t + 1) {
                const int dp = logged(t) & dpm, dm = logged(t) & dmm;
                if (dp != curDp || dm != curDm) {
                    curDp = dp;
                    curDm = dm;
                    phi = S / 2 + 1;
                }
                if (phi >= S) {
                    phi = phi - S;
                    if (!dp && !dm) {
                        B[static_cast<size_t>(n++)] = 2;
                        how = Eop;
                        tEnd = t;
                        break;
                    }
                    // An SE1 is stored as 3. Otherwise NRZI applies: the same D+ as at the last
                    // sample point is a 1, and a change is a 0.
                    if (dp && dm)
                        B[static_cast<size_t>(n++)] = 3;
                    else
                        B[static_cast<size_t>(n++)] = dp == prevDp ? 1 : 0;
                    if (n > 9000) {
                        how = Abandon;
                        tEnd = t;
                        break;
                    }
                    prevDp = dp;
                }
                phi = phi + 1;
            }
        } else {
            for (double t = static_cast<double>(P); t <= static_cast<double>(E - 1); t = t + S) {
                // For the first bit, with D+ at t, t+1 and t+2 as a, b and c: an edge between t+1
                // and t+2 keeps t, and an edge between t and t+1 moves t on by one sample.
                if (n == 0) {
                    const int a = logged(t) & dpm, b = logged(t + 1) & dpm, c = logged(t + 2) & dpm;
                    if (a == b && c != a) {
                    } else if (b == c && c != a) {
                        t = t + 1;
                    }
                }
                const int xdp = logged(t) & dpm, xdm = logged(t) & dmm;
                const int ydp = logged(t + 1) & dpm, ydm = logged(t + 1) & dmm;
                int cdp = 0, cdm = 0;
                // A single-ended state at t may be mid-transition, so t+1 is used instead. When
                // both lines flip between t and t+1, t+1 is used and the bit clock shifts one
                // sample later to follow the edge.
                if ((!xdp && !xdm) || (xdp && xdm)) {
                    cdp = ydp;
                    cdm = ydm;
                } else if (xdp != ydp && xdm != ydm) {
                    cdp = ydp;
                    cdm = ydm;
                    t = t + 1;
                } else if (!ydp && !ydm) {
                    cdp = ydp;
                    cdm = ydm;
                } else {
                    cdp = xdp;
                    cdm = xdm;
                }
                if (!cdp && !cdm) {
                    // A short SE0 is an EOP if any of the seven samples t..t+6 has a line high. If
                    // all seven are low, or fewer than seven samples remain before E, it is
                    // treated as a reset.
                    bool high = false;
                    if (t + 6 < static_cast<double>(E))
                        for (int k = 0; k <= 6; ++k)
                            if (logged(t + k) & (dpm | dmm))
                                high = true;
                    if (high) {
                        B[static_cast<size_t>(n++)] = 2;
                        how = Eop;
                        tEnd = t;
                        break;
                    }
                    o += "USB RESET\r\n";
                    how = Reset;
                    bool found = false;
                    // After a reset, the scan steps by S to the first sample with either line
                    // high, and the next packet search starts there. If no such sample exists, the
                    // run ends.
                    for (double v = t; v <= static_cast<double>(E - 1); v = v + S)
                        if (logged(v) & (dpm | dmm)) {
                            next = static_cast<int64_t>(std::nearbyint(v));
                            found = true;
                            break;
                        }
                    if (!found)
                        return r;
                    break;
                }
                if (cdp && cdm)
                    B[static_cast<size_t>(n++)] = 3;
                else
                    B[static_cast<size_t>(n++)] = cdp == prevDp ? 1 : 0;
                if (n > 9000) {
                    how = Abandon;
                    tEnd = t;
                    break;
                }
                prevDp = cdp;
            }
        }
        // The packet was cut off by the end of the range, so nothing is printed for it.
        if (how == None)
            return r;
        if (how == Reset)
            continue;
        if (how == Abandon) {
            // After 9001 entries, decoding skips about 2.6 bit times past the last sample point
            // and drops any pending SETUP.
            next = static_cast<int64_t>(std::nearbyint(S * 2.6 + tEnd));
            setupPending = false;
            continue;
        }
        if (tEnd >= static_cast<double>(E - 1))
            return r;
        // Skips the rest of the EOP and the idle time that follows. For example, S = 2 and tEnd =
        // 100 give nearbyint(106.4) = 106.
        next = static_cast<int64_t>(std::nearbyint(S * 2.7 + tEnd + 1));
        // An n below 2 means only the EOP entry was stored and the packet holds no bits.
        if (n < 2) {
            setupPending = false;
            continue;
        }
        const int L = destuff(B, n, D);
        // SYNC destuffs to seven 0s followed by a 1. Any other pattern is reported, but the packet
        // is still decoded.
        bool sync = D[7] == 1;
        for (int i = 0; i < 7; ++i)
            if (D[static_cast<size_t>(i)] != 0)
                sync = false;
        if (!sync)
            o += "No sync Found\r\n";
        // PID bits 1,1,0,x read as 0x3 or 0xB, which are DATA0 and DATA1. The request text comes
        // before this packet's own DATA bytes. A SETUP token sets `setupPending`; it is cleared
        // when used, by another token or SOF, by an abandoned packet, or by an EOP-only packet.
        if (setupPending && D[8] == 1 && D[9] == 1 && D[10] == 0 && (D[11] == 0 || D[11] == 1)) {
            setupPending = false;
            if (lastPasses())
                o += requestText(D, true);
        }
        const int pid = pidOf(D);
        if (pid == 0xD || pid == 0x1 || pid == 0x9) {
            // The address is 7 bits starting at D16, and the endpoint is the next 4 bits starting
            // at D23.
            const int address = fieldOf(D, 16, 7), endpoint = fieldOf(D, 23, 4);
            // `lastAddr` is updated for every token, even one filtered out, so the DATA and
            // handshake packets that follow share that token's filter result.
            haveLast = true;
            lastAddr = address;
            if (F == 0 || F == address)
                o += " \r\n" + timeField(P) + (pid == 0xD ? "SETUP " : pid == 0x1 ? "OUT   " : "IN    ") + " Add:" +
                     item(address) + " " + " EndPoint:" + item(endpoint) + " ";
            setupPending = pid == 0xD;
        } else if (pid == 0x5) {
            // The SOF frame number is 11 bits starting at D16 and is printed only when `sof` is
            // set.
            if (sof)
                o += " \r\n" + timeField(P) + "SOF   " + item(fieldOf(D, 16, 11)) + "\r\n";
            setupPending = false;
        } else if (pid == 0x3 || pid == 0xB) {
            if (lastPasses()) {
                o += pid == 0x3 ? "DATA0 " : "DATA1 ";
                // Data bytes start at D16 and stop at L-19, which leaves out the CRC16 and the
                // trailing entries. For example, L = 42 gives 23, so only k = 0 (bits 16..23) is
                // printed.
                for (int k = 0; 16 + 8 * k <= L - 19; ++k) {
                    const int v = fieldOf(D, 16 + 8 * k, 8);
                    o += "0123456789ABCDEF"[(v / 16) & 15];
                    o += "0123456789ABCDEF"[v % 16];
                    o += " ";
                }
                o += " ";
            }
        } else if (pid == 0x2 || pid == 0xA || pid == 0xE) {
            if (lastPasses())
                o += pid == 0x2 ? "ACK " : pid == 0xA ? "NAK " : "STALL ";
        } else {
            // Any other PID, including -1 from a marker in the PID bits, is reported without any
            // filter check.
            o += "Invalid Token \r\n";
        }
    }
}

// Runs the same decoding as `window` with different parameters, bounds and text layout. Every
// return after the input checks sets `returned` to the number of record bytes, while the early
// return leaves it at 0.
LibraryRun library(const std::vector<uint8_t> &samples, int32_t endpointFilter, int32_t addressFilter, int32_t outSize,
                   int32_t start, int32_t end, int32_t dpChannel, int32_t dmChannel, int32_t fullSpeed,
                   int32_t rateCode, int32_t showSof)
{
    LibraryRun r;
    const int64_t count = static_cast<int64_t>(samples.size());
    double rate = 0;
    // `rateCode` picks the sample rate at the same index; for example, 127 gives 12e6. An unknown
    // code leaves `rate` at 0, and an empty LibraryRun is returned.
    const int codes[] = {247, 167, 127, 87, 67, 47, 37, 27, 17};
    const double rates[] = {24e6, 16e6, 12e6, 8e6, 6e6, 4e6, 3e6, 2e6, 1e6};
    for (int i = 0; i < 9; ++i)
        if (codes[i] == rateCode)
            rate = rates[i];
    if (count <= 0 || dpChannel < 0 || dpChannel > 7 || dmChannel < 0 || dmChannel > 7 || rate == 0)
        return r;
    // A reversed range is swapped and then clamped to [0, count-1].
    if (start > end)
        std::swap(start, end);
    if (start < 0)
        start = 0;
    if (end >= count)
        end = static_cast<int32_t>(count - 1);
    auto logged = [&](double index) -> int {
        // Truncates instead of rounding as `window` does. Indices at or past count read the last
        // sample.
        const int64_t i = static_cast<int64_t>(index);
        return i >= count ? samples.back() : samples[static_cast<size_t>(i)];
    };
    const int dpm = 1 << dpChannel, dmm = 1 << dmChannel;
    const double S = rate / (fullSpeed ? 12000000.0 : 1500000.0);
    const int64_t E = end;
    std::string &o = r.file;
    o += addressFilter == 999 ? std::string("Showing all address") :
                                "Showing only device address " + std::to_string(addressFilter);
    o += "\r\n";
    std::vector<int> B(9002, 0), D(9002, 0);
    // Both start at 999, so before the first token `passes` succeeds only when both filters are
    // 999, which means "all".
    int lastEp = 999, lastAddr = 999;
    bool setupPending = false;
    auto passes = [&](int ep, int addr) {
        return (endpointFilter == 999 || endpointFilter == ep) && (addressFilter == 999 || addressFilter == addr);
    };
    // Bytes past `outSize` are dropped without notice.
    auto put = [&](int byte) {
        if (static_cast<int32_t>(r.records.size()) < outSize)
            r.records.push_back(static_cast<uint8_t>(byte));
    };
    auto ms = [&](int64_t P) {
        // Converts a sample index to whole milliseconds. For example, P = 36e6 at 24e6 samples per
        // second gives 1500.
        return static_cast<uint32_t>(static_cast<int64_t>(static_cast<long double>(P) * 1000 / rate));
    };
    auto time10 = [&](int64_t P) {
        char text[32];
        // For example, 1500 gives "0000001500 ".
        std::snprintf(text, sizeof text, "%010d ", static_cast<int32_t>(ms(P)));
        return std::string(text);
    };
    int64_t next = start;
    for (;;) {
        int64_t p = next, P = 0;
        int n = 0;
        int prevDp = logged(static_cast<double>(p)) & dpm;
        const int refDp = prevDp, refDm = logged(static_cast<double>(p)) & dmm;
        for (;;) {
            // Unlike `window`, this scan records no progress positions.
            if (p >= E - 1) {
                r.returned = static_cast<int32_t>(r.records.size());
                return r;
            }
            const int v = logged(static_cast<double>(p));
            if ((v & dmm) != refDm || (v & dpm) != refDp) {
                P = p;
                break;
            }
            p = p + 1;
        }
        How how = None;
        double tEnd = 0;
        if (!fullSpeed) {
            double phi = S / 2 + 1;
            int curDp = logged(static_cast<double>(P)) & dpm, curDm = logged(static_cast<double>(P)) & dmm;
            for (double t = static_cast<double>(P); t < static_cast<double>(E); t = t + 1) {
                const int dp = logged(t) & dpm, dm = logged(t) & dmm;
                if (dp != curDp || dm != curDm) {
                    curDp = dp;
                    curDm = dm;
                    phi = S / 2 + 1;
                }
                if (phi >= S) {
                    phi = phi - S;
                    if (!dp && !dm) {
                        B[static_cast<size_t>(n++)] = 2;
                        how = Eop;
                        tEnd = t;
                        break;
                    }
                    if (dp && dm)
                        B[static_cast<size_t>(n++)] = 3;
                    else
                        B[static_cast<size_t>(n++)] = dp == prevDp ? 1 : 0;
                    if (n > 9000) {
                        how = Abandon;
                        tEnd = t;
                        break;
                    }
                    prevDp = dp;
                }
                phi = phi + 1;
            }
        } else {
            // The bound t < E differs from the window's t <= E-1 only when t is fractional.
            for (double t = static_cast<double>(P); t < static_cast<double>(E); t = t + S) {
                if (n == 0) {
                    const int a = logged(t) & dpm, b = logged(t + 1) & dpm, c = logged(t + 2) & dpm;
                    if (a == b && c != a) {
                    } else if (b == c && c != a) {
                        t = t + 1;
                    }
                }
                const int xdp = logged(t) & dpm, xdm = logged(t) & dmm;
                const int ydp = logged(t + 1) & dpm, ydm = logged(t + 1) & dmm;
                int cdp = 0, cdm = 0;
                if ((!xdp && !xdm) || (xdp && xdm)) {
                    cdp = ydp;
                    cdm = ydm;
                } else if (xdp != ydp && xdm != ydm) {
                    cdp = ydp;
                    cdm = ydm;
                    t = t + 1;
                } else {
                    cdp = xdp;
                    cdm = xdm;
                }
                if (!cdp && !cdm) {
                    bool high = false;
                    if (static_cast<double>(E) > t + 6)
                        for (int k = 0; k <= 6; ++k)
                            if (logged(t + k) & (dpm | dmm))
                                high = true;
                    if (high) {
                        B[static_cast<size_t>(n++)] = 2;
                        how = Eop;
                        tEnd = t;
                        break;
                    }
                    o += "USB RESET\r\n";
                    how = Reset;
                    bool found = false;
                    for (double v = t; v <= static_cast<double>(E - 1); v = v + S)
                        if (logged(v) & (dpm | dmm)) {
                            next = static_cast<int64_t>(v);
                            found = true;
                            break;
                        }
                    if (!found) {
                        r.returned = static_cast<int32_t>(r.records.size());
                        return r;
                    }
                    break;
                }
                if (cdp && cdm)
                    B[static_cast<size_t>(n++)] = 3;
                else
                    B[static_cast<size_t>(n++)] = cdp == prevDp ? 1 : 0;
                if (n > 9000) {
                    how = Abandon;
                    tEnd = t;
                    break;
                }
                prevDp = cdp;
            }
        }
        // An EOP at or past E-1 also ends the run, which `window` checks separately.
        if (how == None || (how == Eop && tEnd >= static_cast<double>(E - 1))) {
            r.returned = static_cast<int32_t>(r.records.size());
            return r;
        }
        if (how == Reset)
            continue;
        if (how == Abandon) {
            // These skips truncate, where `window` rounds.
            next = static_cast<int64_t>(S * 2.6 + tEnd);
            setupPending = false;
            continue;
        }
        next = static_cast<int64_t>(S * 2.7 + tEnd + 1);
        if (n < 2) {
            setupPending = false;
            continue;
        }
        const int L = destuff(B, n, D);
        // No SYNC check is made here, so no "No sync Found" line is written.
        if (setupPending && D[8] == 1 && D[9] == 1 && D[10] == 0 && (D[11] == 0 || D[11] == 1)) {
            setupPending = false;
            if (passes(lastEp, lastAddr))
                o += requestText(D, false);
        }
        const int pid = pidOf(D);
        if (pid == 0xD || pid == 0x1 || pid == 0x9) {
            lastAddr = fieldOf(D, 16, 7);
            lastEp = fieldOf(D, 23, 4);
            if (passes(lastEp, lastAddr)) {
                // A SETUP starts a new line; OUT and IN continue the current one.
                o += " ";
                if (pid == 0xD)
                    o += "\r\n";
                o += time10(P) + (pid == 0xD ? "SETUP " : pid == 0x1 ? "OUT   " : "IN    ") + " Add:" +
                     std::to_string(lastAddr) + " " + " EndPoint:" + std::to_string(lastEp) + " ";
            }
            setupPending = pid == 0xD;
        } else if (pid == 0x5) {
            if (showSof)
                o += " " + time10(P) + "SOF   " + std::to_string(fieldOf(D, 16, 11));
            setupPending = false;
        } else if (pid == 0x3 || pid == 0xB) {
            if (passes(lastEp, lastAddr)) {
                o += pid == 0x3 ? "DATA0 " : "DATA1 ";
                // Each DATA packet that passes the filters writes a 4-byte little-endian
                // millisecond stamp followed by its payload bytes. No length or separator is
                // written, and the records grow only while `put` has room.
                const uint32_t stamp = ms(P);
                for (int i = 0; i < 4; ++i)
                    put(static_cast<int>(stamp >> (8 * i) & 0xFF));
                for (int k = 0; 16 + 8 * k <= L - 19; ++k) {
                    const int v = fieldOf(D, 16 + 8 * k, 8);
                    char text[16];
                    std::snprintf(text, sizeof text, "%02X ", v);
                    o += text;
                    put(v & 0xFF);
                }
                o += " ";
            }
        } else if (pid == 0x2 || pid == 0xA || pid == 0xE) {
            if (passes(lastEp, lastAddr))
                o += std::string(pid == 0x2 ? "ACK " : pid == 0xA ? "NAK " : "STALL ") + "\r\n";
        } else {
            o += "Invalid Token \r\n";
        }
    }
}

} // namespace usbliteral

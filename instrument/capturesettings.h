#pragma once
// The capture settings as plain rules, shared by every capture program: the
// rate list, the buffer sizes of the size list, the trigger tables and the
// reading of stored settings. No widgets, no pod.
#include "ratecodes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quelb::instrument {

struct Rate {
    std::string_view text;   // as the rate list shows it
    uint8_t code;            // ten times the Msps plus 7; its sample period: display::NsPerSample
};

// The rate table's nine rates, fastest first, as the rate list shows them.
extern const std::array<Rate, numtext::kRateCodes.size()> Rates;

// The trace colour of each signal (&HBBGGRR), entry 8 white.
constexpr std::array<uint32_t, 10> SignalColours = {0x0,    0x4080,   0xC0,     0x80FF, 0xC0C0,
                                                    0x8000, 0xFF0000, 0xC000C0, 0xFFFFFF, 0x0};

// The rates a rate list offers: all nine in demo mode or before a speed test
// passed (max 0); otherwise max down to 1 Msps, none for an unknown max.
std::vector<Rate> listedRates(bool demoMode, uint8_t maxRateCode);

// The rate code a rate list selects: no faster than the fastest listed rate,
// and 1 Msps whenever the measured maximum is 1 Msps.
uint8_t limitedRateCode(uint8_t rateCode, uint8_t maxRateCode, const std::vector<Rate> &listed);

// The code of a rate list text; 0 when the text is none of the nine.
uint8_t rateCodeOfText(std::string_view text);

// Size list: entry i (from 0) makes a buffer of i + 1 million samples rounded
// up to a multiple of 65536.
int32_t sizeEntrySamples(int index);
// Entries offered for a largest buffer of maxSamples.
int sizeEntryCount(int32_t maxSamples);
// The entry that a buffer of samples selects; -1 for none.
int sizeEntryOf(int32_t samples);

// The largest buffer, rounded down to whole blocks of 65536 samples so every
// offered size can be made.
int32_t usableMaxSamples(uint32_t maxBufferSize);

// Trigger conditions: entry 8 x step + signal.
enum TriggerCondition : uint8_t { DontCare = 0, High = 1, Low = 2, Rise = 3, Fall = 4 };
constexpr size_t TriggerTableSize = 257;
using TriggerTable = std::array<uint8_t, TriggerTableSize>;

// Don't care -> high -> low -> don't care; an edge from a file goes to don't care.
uint8_t nextTriggerCondition(uint8_t condition);

// (mask, value) byte pairs, bytes 2s and 2s + 1 for step s: a sample matches
// when (sample AND mask) = value. Conditions other than high, low and don't
// care leave their bit as it was.
void BuildTriggerPatterns(const TriggerTable &conditions, int steps, TriggerTable &patterns);

// A stored rate code: rounded half to even; a value outside 0..255 reads as 0
// (as on a first start, so the speed test runs again).
uint8_t storedRateCode(double value);

// The pod id of a pod list entry: its numeric value rounded half to even;
// "Demo", and a value no pod id can have, read as 0.
uint32_t podIdOfEntry(std::string_view text);

} // namespace quelb::instrument

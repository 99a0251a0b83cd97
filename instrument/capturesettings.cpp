/*
 * Implements the capture-settings rules: a rate table built at compile time from the rate codes,
 * the filtering and clamping of the rate list, size-list arithmetic in millions of samples rounded
 * to 65536-sample blocks, the trigger-condition cycle and its conversion to mask and value pairs,
 * and the reading of stored numbers with half-to-even rounding.
 */
#include "capturesettings.h"

#include "numtext.h"

#include <algorithm>

namespace quelb::instrument {

namespace {
// "24 Msps" down to " 1 Msps": the Msps right-aligned in two places.
constexpr auto kRateTexts = [] {
    // Each text is seven characters with no terminating null, so each string_view holds exactly
    // the visible text.
    std::array<std::array<char, sizeof "24 Msps" - 1>, numtext::kRateCodes.size()> texts{};
    for (size_t i = 0; i < texts.size(); ++i) {
        const int msps = numtext::rateMsps(numtext::kRateCodes[i]);
        // Example: 8 Msps gives " 8 Msps" and 24 gives "24 Msps".
        texts[i] = {msps >= 10 ? static_cast<char>('0' + msps / 10) : ' ', static_cast<char>('0' + msps % 10), ' ',
                    'M', 's', 'p', 's'};
    }
    return texts;
}();
} // namespace

// Constant initialization means Rates is ready before any dynamic initializer reads it; its views
// point into kRateTexts, which lives just as long.
constinit const std::array<Rate, numtext::kRateCodes.size()> Rates = [] {
    std::array<Rate, numtext::kRateCodes.size()> rates{};
    for (size_t i = 0; i < rates.size(); ++i)
        rates[i] = {std::string_view(kRateTexts[i].data(), kRateTexts[i].size()), numtext::kRateCodes[i]};
    return rates;
}();

std::vector<Rate> listedRates(bool demoMode, uint8_t maxRateCode)
{
    if (demoMode || maxRateCode == 0)
        return {Rates.begin(), Rates.end()};
    // An unknown max finds no match, so fastest is the end and the list comes back empty.
    const auto fastest = std::find_if(Rates.begin(), Rates.end(),
                                      [&](const Rate &r) { return r.code == maxRateCode; });
    return {fastest, Rates.end()};
}

uint8_t limitedRateCode(uint8_t rateCode, uint8_t maxRateCode, const std::vector<Rate> &listed)
{
    // Codes rise with speed, so a code above the first listed one is faster than any rate offered.
    if (!listed.empty() && rateCode > listed.front().code)
        rateCode = listed.front().code;
    // 17 is the 1 Msps code, forced whatever was asked.
    if (maxRateCode == 17)
        rateCode = 17;
    return rateCode;
}

uint8_t rateCodeOfText(std::string_view text)
{
    for (const Rate &rate : Rates)
        if (rate.text == text)
            return rate.code;
    return 0;
}

int32_t sizeEntrySamples(int index)
{
    // Example: index 0 gives 1000000 + 65535 = 1065535, masked to 16 blocks, 1048576; the sum is
    // formed in 64 bits before the mask.
    return static_cast<int32_t>((static_cast<int64_t>(index + 1) * 1000000 + 65535) & 0xFFFF0000);
}

int sizeEntryCount(int32_t maxSamples)
{
    return maxSamples / 1000000;
}

int sizeEntryOf(int32_t samples)
{
    // Buffers below one million samples give -1; 1048576 gives entry 0.
    return samples / 1000000 - 1;
}

int32_t usableMaxSamples(uint32_t maxBufferSize)
{
    // Clamped to the int32_t range first, then rounded down to whole blocks.
    return static_cast<int32_t>(std::min<uint32_t>(maxBufferSize, 0x7FFFFFFF) & 0xFFFF0000);
}

uint8_t nextTriggerCondition(uint8_t condition)
{
    // High goes to Low; Low and every value above it, including Rise and Fall, go to DontCare.
    return condition + 1 > 2 ? DontCare : condition + 1;
}

void BuildTriggerPatterns(const TriggerTable &conditions, int steps, TriggerTable &patterns)
{
    // Both loops stop at the table's 257 entries, so a large step count never indexes past either
    // table.
    for (int s = 0; s < steps && 2 * s + 1 < static_cast<int>(TriggerTableSize); ++s) {
        uint8_t &mask = patterns[2 * s];
        uint8_t &value = patterns[2 * s + 1];
        mask = 0;
        value = 0;
        for (int b = 0; b < 8 && 8 * s + b < static_cast<int>(TriggerTableSize); ++b) {
            const uint8_t bit = static_cast<uint8_t>(1u << b);
            switch (conditions[8 * s + b]) {
            case High: mask |= bit; value |= bit; break;
            // Low sets the mask bit and clears the value bit, so that signal must read 0.
            case Low: mask |= bit; value &= ~bit; break;
            case DontCare: mask &= ~bit; break;
            default: break;
            }
        }
    }
}

uint8_t storedRateCode(double value)
{
    const double rounded = numtext::roundHalfEven(value);
    // The range check comes before the cast, keeping the conversion to uint8_t defined.
    return rounded >= 0 && rounded <= 255 ? static_cast<uint8_t>(rounded) : 0;
}

uint32_t podIdOfEntry(std::string_view text)
{
    // The same check keeps the cast to uint32_t within range.
    const double id = numtext::roundHalfEven(numtext::val(text));
    return id >= 0 && id <= 0xFFFFFFFF ? static_cast<uint32_t>(id) : 0;
}

} // namespace quelb::instrument

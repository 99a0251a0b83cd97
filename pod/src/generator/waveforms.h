#pragma once
// The start command of a generation: the pod's GPIF waveform table for the
// rate, the CLK edge and the start condition, behind the command byte 0x01.
#include <array>
#include <cstdint>
#include <optional>

namespace quelb::generator {

inline constexpr uint8_t kTriggerClkRising = 0x80;   // GenerateTrigger bit 7
inline constexpr uint8_t kTriggerConditionMask = 0x7F;
inline constexpr uint8_t kLastStartCondition = 4;    // 0 at once .. 4 TRG low

using StartCommand = std::array<uint8_t, 33>;

// The sample period is d + e + 1 cycles of the pod's 48 MHz clock.
struct StatePair {
    uint8_t d;
    uint8_t e;
};
StatePair ratePair(uint32_t rateCode);

// nullopt for a start condition the pod has no table for (above 4).
std::optional<StartCommand> startCommand(uint32_t rateCode, uint8_t generateTrigger);

} // namespace quelb::generator

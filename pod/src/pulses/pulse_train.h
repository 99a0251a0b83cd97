#pragma once
// The pattern of a pulse train: byte 0 carries no pulse; from byte 1 on,
// signal k gets P_k pulses, each `width` samples high then `width` low.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace quelb::pulses {

inline constexpr size_t kPulsePatternSize = 32768;
inline constexpr size_t kMaxPulsePattern = 0x7FFF; // the most one state transfer carries
using PulsePattern = std::array<uint8_t, kPulsePatternSize>;

// Fills pattern with pulses on signals 0 .. pulses.size() - 1 over a
// background of `background` in every byte; the number of bytes to send, or
// nullopt when a negative width or a train too long for one transfer.
std::optional<size_t> buildPulseTrain(PulsePattern &pattern, std::span<const int32_t> pulses, int32_t width,
                                      uint8_t background);

} // namespace quelb::pulses

#pragma once
// Editing of the generator's pattern: single samples, one signal over a
// range, and undo / copy / paste through scratch files in the current
// directory ("undo", "copy": i32 first, i32 last, then those samples).
#include <cstdint>
#include <span>

namespace quelb::generator {

inline constexpr const char *kUndoFile = "undo";
inline constexpr const char *kCopyFile = "copy";

// The pattern the editing calls work on: the current logic buffer as far as
// it may be touched (empty when there is none or it was freed).
std::span<uint8_t> currentPattern();

bool setData(std::span<uint8_t> pattern, uint32_t index, uint8_t value);
// Sets (level true) or clears one signal's bit from min(a, b) to max(a, b).
bool setBlockData(std::span<uint8_t> pattern, uint32_t a, uint32_t b, uint8_t signal, bool level);

// Writes samples first..last (limited to the pattern, ordered) to the file;
// false when the pattern is empty or the file cannot be created.
bool saveRange(std::span<const uint8_t> pattern, const char *fileName, int32_t first, int32_t last);
// Writes a saved range back where it came from; the number of samples
// restored, 0 when the file is missing or its range does not fit the pattern.
uint32_t restoreRange(std::span<uint8_t> pattern, const char *fileName);
// Writes a saved range at position (limited to the pattern), cut at the
// pattern's end; the number of samples pasted, 0 as for restoreRange.
uint32_t pasteRange(std::span<uint8_t> pattern, const char *fileName, int32_t position);

} // namespace quelb::generator

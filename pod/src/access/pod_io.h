#pragma once
// Firmware download, CPU reset, vendor requests, EEPROM and static I/O on
// the current pod, for the library's own callers.
#include <cstdint>
#include <filesystem>
#include <span>

namespace quelb {

constexpr size_t kFirmwareImageSize = 8192;
constexpr int kEepromServiceImage = 16;

// Holds (1) or runs (0) the 8051; false when the request failed.
bool resetCpu(uint8_t hold, uint16_t cpuControlAddress);
// Hold, write the 16 chunks, run. False when any step failed (the 8051 then
// stays held if it got that far).
bool downloadImage(std::span<const uint8_t, kFirmwareImageSize> image);
// Built-in image 1..32.
bool downloadBuiltinImage(int number);
// Writes an image file (at most 8192 bytes) in 512-byte chunks; no reset.
bool downloadFile(const std::filesystem::path &path);
// Relative image names are looked up beside the running program, never in
// the current directory.
std::filesystem::path imagePath(const char *name);
// The built-in static-I/O image SetMode loads for `flags`; 0 for none.
int staticImageFor(int32_t flags);
// One status byte from 0x81 with that endpoint's current timeout; 0xFF when
// nothing could be read.
uint8_t readStatusByte();

} // namespace quelb

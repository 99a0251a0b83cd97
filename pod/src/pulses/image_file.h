#pragma once
// Pod firmware files shipped with the library ("spi.bix"): read from the
// library's own installation folder, never from the current directory, and
// only when they fit the pod's 8192-byte program memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quelb::pulses {

inline constexpr size_t kMaxImageFileSize = 8192;

// The folder the library was loaded from.
std::filesystem::path libraryFolder();

// The file's bytes; nullopt when it is missing, unreadable, not a regular
// file or larger than kMaxImageFileSize.
std::optional<std::vector<uint8_t>> readImageFile(const std::filesystem::path &folder, const char *name);

} // namespace quelb::pulses

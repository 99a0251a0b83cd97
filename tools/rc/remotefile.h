#pragma once
// The remote controller's rules without widgets: the output byte, the
// control file and the printed page.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quelb::tools {

using OutputStates = std::array<uint8_t, 8>; // index = signal, 0 low, 1 high

// Bit n = signal n.
uint8_t OutputByte(const OutputStates &bits);
OutputStates OutputStatesOf(uint8_t byte);

// Line 1 of a control file, before the date.
inline constexpr char RemoteHeader[] = "Remote Control File - Quelb    ";

// Line 10 onward: one byte per line.
std::string OutputByteLines(const std::vector<uint8_t> &bytes);

struct RemoteReadResult {
    int count = 0;                  // 8 when read whole, else 0
    std::vector<std::string> names; // the names read, also before a failure
    uint8_t byte = 0;
    std::string message;            // empty on success
};

// Reads a control file: the header must begin with "Remote"; then eight
// names and the output byte, a whole number 0 to 255.
RemoteReadResult ReadRemoteFile(const std::string &path);

// The printed page: the header lines, then the data line.
std::vector<std::string> RemotePageHeaderLines(const std::array<std::string, 8> &names, const std::string &date);
std::string RemoteDataLine(const OutputStates &bits);

} // namespace quelb::tools

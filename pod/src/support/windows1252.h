#pragma once
// Conversion between the programs' text (UTF-8) and the Windows-1252 bytes
// that capture files and their text exports carry, so files stay readable on
// both platforms.
#include <string>
#include <string_view>

namespace quelb {

// A character the code page lacks, or a byte that is not valid UTF-8,
// becomes '?'.
std::string toWindows1252(std::string_view utf8);

// Every byte has a character: the five bytes the code page leaves unassigned
// map to the control characters of the same value, as Windows does.
std::string fromWindows1252(std::string_view bytes);

} // namespace quelb

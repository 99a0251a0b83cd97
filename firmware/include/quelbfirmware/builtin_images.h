#pragma once
// The 32 images built into the library (generated at build time).
#include <cstdint>

namespace quelb::firmware {

// Image `number` (1..32, the library's numbering) of 8192 bytes; null for
// any other number.
const uint8_t *builtinImage(int number);

} // namespace quelb::firmware

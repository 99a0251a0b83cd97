#pragma once
// Which image the pulse-train and SPI calls left on a pod of the pod table,
// so that none of them runs on another one's image.
#include <cstdint>
#include <functional>

namespace quelb::pulses {

enum class TableImage : uint8_t { None = 0, PulseTrain = 1, PulseTrain1us = 2, Spi = 3 };

// Loads `image` on table entry `index` (the current pod) with `load` unless
// the entry knows it is there already; false when loading failed.
bool ensureTableImage(int32_t index, TableImage image, const std::function<bool()> &load);

} // namespace quelb::pulses

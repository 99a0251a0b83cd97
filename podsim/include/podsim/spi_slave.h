#pragma once
// The SPI image of the simulated pod ("spi.bix"): each frame on 0x02 is six
// header bytes, a length byte and the bytes to send; the length is taken
// from the transfer, so frames longer than 255 bytes work too. The slave
// behind it is a one-byte shift register: the reply on 0x86 is the byte it
// held, then the frame's bytes one place late (length + 1 bytes in all), and
// it keeps the frame's last byte for the next frame.
#include "podsim/sim.h"

#include <cstdint>
#include <vector>

namespace podsim {

// The frames the SPI image of `pod` received, whole, oldest first.
std::vector<std::vector<uint8_t>> spiFramesReceived(const Pod &pod);

} // namespace podsim

#pragma once
// Protocol traffic on the pod's inputs: serial, two-wire (I2C), SPI and PS/2
// encoders that lay out their frames as level changes in continuous time.
// The result drives pod lines as edge sources (sampled by runs, so a
// real-time 24 Msps capture keeps up) or is sampled straight into a buffer.
#include "podsim/capture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace podsim {

class Pod;

// The level changes of one line over one pass of the traffic.
struct LineWave {
    int line = 0;
    bool initial = true;
    std::vector<double> edges; // seconds from the traffic's start, increasing
};

// One pass of traffic: every line it drives, and how long the pass lasts
// (its last change plus the gap that follows).
struct Traffic {
    std::vector<LineWave> lines;
    double seconds = 0;

    // Sets a line's level from time `seconds` on (a change adds an edge); a
    // line met for the first time starts at `initialLevel`.
    void set(int line, bool level, double seconds, bool initialLevel = true);
};

// A line that idles at `initial` before `startSeconds`, then plays the edges,
// again every `periodSeconds` (0: once). A pass must end at its initial level.
std::shared_ptr<EdgeSource> trafficLine(const LineWave &wave, double startSeconds, double periodSeconds);

// Puts the traffic on the pod's lines from `startSeconds` of pod time,
// repeated every `periodSeconds` (0: once; else at least the pass's length).
void driveTraffic(Pod &pod, const Traffic &traffic, double startSeconds, double periodSeconds);

// The samples a capture at `samplesPerSecond` would take, sample 0 at time 0;
// lines the traffic does not drive read 1 (the pull-up).
std::vector<uint8_t> sampleTraffic(const Traffic &traffic, double samplesPerSecond, size_t count,
                                   double startSeconds, double periodSeconds = 0);

// ---- serial ----
enum class Parity : uint8_t { None, Even, Odd, Mark, Space };
struct SerialFormat {
    double baud = 9600;
    int dataBits = 8;             // 8, or 7 followed by a parity bit
    Parity parity = Parity::None; // a parity bit after 7 data bits
    bool msbFirst = false;
    double gapSeconds = 0;        // idle after each character's stop bit
};
struct SerialCharacter {
    uint8_t code = 0;
    bool badStop = false; // the stop bit reads low
};
Traffic serialTraffic(int line, const SerialFormat &format, const std::vector<SerialCharacter> &characters);

// ---- two-wire (I2C) ----
struct I2cItem {
    enum Kind : uint8_t { Start, Stop, Byte } kind = Byte;
    uint8_t value = 0;
    bool ack = true; // the receiver pulls SDA low in the ninth clock
};
struct I2cFormat {
    int scl = 1, sda = 0;
    double clockHertz = 100000;
    double gapSeconds = 0; // idle after each STOP
};
// A START while the clock runs is a repeated START.
Traffic i2cTraffic(const I2cFormat &format, const std::vector<I2cItem> &items);

// ---- SPI ----
struct SpiFrame {
    std::vector<uint8_t> mosi;
    std::vector<uint8_t> miso; // as long as mosi (missing bytes read 0xFF)
};
struct SpiFormat {
    int ss = 0; // -1: no select line
    int sck = 1, mosi = 2, miso = 3;
    double clockHertz = 1000000;
    int mode = 0; // clock polarity in bit 1, phase in bit 0
    bool msbFirst = true;
    double gapSeconds = 0; // select high between frames
};
Traffic spiTraffic(const SpiFormat &format, const std::vector<SpiFrame> &frames);

// ---- PS/2 ----
struct Ps2Frame {
    bool host = false; // host-to-device (request to send), else device-to-host
    uint8_t value = 0;
    bool badParity = false;
    bool badStop = false;  // the stop bit reads low
    bool badStart = false; // host frames: data high again when the clock is released
    bool noAck = false;    // host frames: the device does not acknowledge
};
struct Ps2Format {
    int clock = 0, data = 1;
    double clockHertz = 12500;
    bool msbFirst = false; // the protocol sends the least significant bit first
    double gapSeconds = 0;
};
Traffic ps2Traffic(const Ps2Format &format, const std::vector<Ps2Frame> &frames);

} // namespace podsim

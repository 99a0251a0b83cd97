#pragma once
// The serial, two-wire, SPI and PS/2 decoders. Each walks [range.start,
// range.end] of the samples and writes its text (CR LF line ends) to the
// sink. Line masks are taken once at the start; every other option is read
// from the struct at the point the decoder needs it, so a window may change
// it at a yield point and the change counts from there on.
#include "decodecore/core.h"

#include <string>

namespace quelb::decode {

enum class DisplayMode : uint8_t { Ascii, Hex, Both };

struct SerialOptions {
    uint8_t mask = 1;     // the serial line
    int rateCode = 247;   // of the capture
    double baud = 57600;  // the number the baud text begins with
    bool sevenBits = false; // "7,1": seven data bits and a parity bit
    bool msbFirst = false;
    DisplayMode display = DisplayMode::Both;
};
DecodeResult decodeSerial(const SampleSpan &samples, const DecodeRange &range, const SerialOptions &options,
                          const DecodeCallbacks &callbacks, TextSink &out);

struct I2cOptions {
    uint8_t sclMask = 2;
    uint8_t sdaMask = 1;
    bool justData = false;
    bool hexPrefix = true; // bytes written as "0x" and their digits; else the digits alone
};
// Refuses (NotIdle, position 0) when either line is low at the range's start.
DecodeResult decodeI2c(const SampleSpan &samples, const DecodeRange &range, const I2cOptions &options,
                       const DecodeCallbacks &callbacks, TextSink &out);

struct SpiOptions {
    uint8_t ssMask = 0; // 0: no select line, always selected
    uint8_t sckMask = 2;
    uint8_t soMask = 4;
    uint8_t siMask = 8;
    bool soOnRising = true;
    bool siOnRising = true;
    bool msbFirst = true;
    DisplayMode display = DisplayMode::Hex;
    double bytesPerRow = 8; // the number the text begins with
    bool rowTimeStamp = true; // a "Hex" row begins with an empty line and its time
};
// "Hex" rows take their time stamps from callbacks.timeText.
DecodeResult decodeSpi(const SampleSpan &samples, const DecodeRange &range, const SpiOptions &options,
                       const DecodeCallbacks &callbacks, TextSink &out);

// The most byte pairs a "Hex" row holds; a larger "Bytes Per Row" counts as this.
constexpr int kSpiRowCapacity = 2001;

struct Ps2Options {
    uint8_t clockMask = 1;
    uint8_t dataMask = 2;
    bool msbFirst = false;
};
DecodeResult decodePs2(const SampleSpan &samples, const DecodeRange &range, const Ps2Options &options,
                       const DecodeCallbacks &callbacks, TextSink &out);

// Output pieces the decoders and their canned demo texts share.
bool isPrintable(int code); // 10, 13, 32..126
std::string hex2(int code); // two upper-case digits, "0A"
// "'c' = 0xhh" for a printable code, "'.' = 0xhh" otherwise (no line end).
std::string bothForm(int code);

// The whole "temp.fil" of a decode in demo mode.
std::string serialDemoText();
std::string i2cDemoText();
std::string spiDemoText();
std::string ps2DemoText();

} // namespace quelb::decode

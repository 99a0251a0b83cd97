// The asynchronous serial decoder.
#include "decodertext.h"

#include <cmath>

namespace quelb::decode {
namespace {

// Serial characters in the chosen display mode.
void writeSerialCharacter(TextSink &out, int code, DisplayMode mode)
{
    Line line;
    const bool printable = isPrintable(code);
    switch (mode) {
    // Hex and Both end each character with CRLF, while Ascii writes the characters one after
    // another.
    case DisplayMode::Hex: line.hex(code) << kCrLf; break;
    case DisplayMode::Both:
        if (printable)
            line << '\'' << static_cast<char>(code) << "' = 0x";
        else
            line << "'.' = 0x";
        line.hex(code) << kCrLf;
        break;
    case DisplayMode::Ascii: line << (printable ? static_cast<char>(code) : '.'); break;
    }
    out.write(line.text());
}

bool validBaud(double baud) { return baud > 0 && std::isfinite(baud); }

} // namespace

DecodeResult decodeSerial(const SampleSpan &s, const DecodeRange &range, const SerialOptions &options,
                          const DecodeCallbacks &cb, TextSink &out)
{
    const uint8_t m = options.mask;
    const int64_t limit = range.end - 1;
    int64_t p = range.start;
    // Rate and baud are checked before the first search and again for each character, since the
    // next character follows a yield point.
    if (samplesPerSecond(options.rateCode) == 0)
        return {p, DecodeEnd::BadRate};
    if (!validBaud(options.baud))
        return {p, DecodeEnd::BadBaud};
    for (;;) {
        // Start bit: the first sample with the line low.
        const int64_t start = findChange(s, p, limit, m, m);
        reportProgress(cb, p, start);
        p = start;
        if (p >= limit)
            return {p, DecodeEnd::Finished};

        const double rate = samplesPerSecond(options.rateCode);
        if (rate == 0)
            return {p, DecodeEnd::BadRate};
        if (!validBaud(options.baud))
            return {p, DecodeEnd::BadBaud};
        // For example, 1,000,000 samples per second at 9600 baud gives about 104.17 samples per
        // bit.
        const double perBit = rate / options.baud;
        const int bits = options.sevenBits ? 7 : 8;
        const bool msbFirst = options.msbFirst;
        // x starts in the middle of the start bit, and each perBit step lands mid-bit: with the
        // start at 1000 and 100 samples per bit, data is read at 1150 to 1850 and the stop bit at
        // 1950.
        double x = static_cast<double>(p) + perBit / 2;
        int code = 0;
        for (int i = 0; i < bits; ++i) {
            x = x + perBit;
            const bool bit = (s.at(roundPosition(x)) & m) != 0;
            if (bit)
                code += msbFirst ? 1 << (bits - 1 - i) : 1 << i;
        }
        // With seven data bits, one more bit period is passed over before the stop bit.
        if (options.sevenBits)
            x = x + perBit;
        x = x + perBit;
        const int64_t stop = roundPosition(x);
        writeSerialCharacter(out, code, options.display);
        // A low stop bit still prints the character, then adds the message and ends the decode.
        if ((s.at(stop) & m) == 0) {
            out.write(" Invalid Stop Bit\r\n");
            return {p, DecodeEnd::Finished};
        }
        if (!keepGoing(cb))
            return {p, DecodeEnd::Stopped};
        // The next start-bit search begins at the stop-bit sample.
        p = stop;
        if (p >= limit)
            return {p, DecodeEnd::Finished};
    }
}

std::string serialDemoText()
{
    return cannedText({"Decoding Asynchronous serial bus transactions between the X1 and X2 cursors.", "Please wait..."},
                      "Quelb WJ");
}

} // namespace quelb::decode

// The USB decoder's two outputs: the window's "temp.fil" text and the
// library's "usb.txt" text with its packet records.
#include "decodecore/usb.h"

#include "decodertext.h"
#include "numtext.h"

#include <charconv>

namespace quelb::decode {
namespace {

// Writes the text and then the line end as two separate writes, so the text itself never needs a
// CRLF of its own.
void writeLine(TextSink &out, std::string_view text)
{
    out.write(text);
    out.write(kCrLf);
}

// Pads the number with one blank on each side, for example 5 becomes " 5 ".
std::string numberItem(int value) { return " " + std::to_string(value) + " "; }

// Each event's text is put together in one reused string and written in one
// piece: a busy bus writes a few hundred thousand of them.
void appendNumber(std::string &to, int value)
{
    // Twelve characters hold any int in decimal: the longest, -2147483648, takes eleven. to_chars
    // returns the end of the digits it wrote, and only that much is appended.
    char digits[12];
    to.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendItem(std::string &to, int value)
{
    to += ' ';
    appendNumber(to, value);
    to += ' ';
}

// The hexadecimal bytes of a data packet, each followed by a blank.
void appendHexBytes(std::string &to, std::span<const int> bytes)
{
    const size_t from = to.size();
    // The string is grown by exactly three characters per byte, and the loop fills that space in
    // place. For example, 137 gives kDigits[8], kDigits[9] and a blank.
    to.resize(from + 3 * bytes.size());
    char *at = to.data() + from;
    for (int v : bytes) {
        *at++ = kDigits[(v / 16) & 15];
        *at++ = kDigits[v % 16];
        *at++ = ' ';
    }
}

// Token and data names are padded to six characters so the fields after them line up. Handshake
// names keep a single blank, and any other kind gives an empty string.
const char *packetName(UsbPacket kind)
{
    switch (kind) {
    case UsbPacket::Setup: return "SETUP ";
    case UsbPacket::Out: return "OUT   ";
    case UsbPacket::In: return "IN    ";
    case UsbPacket::Data0: return "DATA0 ";
    case UsbPacket::Data1: return "DATA1 ";
    case UsbPacket::Ack: return "ACK ";
    case UsbPacket::Nak: return "NAK ";
    case UsbPacket::Stall: return "STALL ";
    default: return "";
    }
}

// "%010d " of a time stamp, written by hand (a decode writes one per token).
// Stamps stay far below 2^31 ms for buffers of at most 2^31 samples, so no
// sign is needed.
void appendStamp(std::string &to, uint32_t value)
{
    char digits[10];
    // A uint32_t takes at most ten digits, so the buffer is exactly big enough. For example, 1234
    // gives n = 4, then six zeros are added in front, giving "0000001234 ".
    const auto n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    to.append(10 - n, '0').append(digits, n) += ' ';
}

} // namespace

// With numberItems set, numbers come out as blank-padded items; without it they are bare digits.
// Request codes 2, 4 and anything above 12 give an empty string.
std::string usbRequestText(const UsbSetup &setup, bool numberItems)
{
    auto number = [&](int v) { return numberItems ? numberItem(v) : std::to_string(v); };
    switch (setup.bRequest()) {
    case 0: return "GET_STATUS ";
    case 1: return "CLEAR_FEATURE ";
    case 3: return "SET_FEATURE ";
    case 5: return "SET_ADDRESS " + number(setup.wValue());
    case 6: {
        const int type = setup.descriptorType();
        const char *kind = type == 1 ? "DEVICE " : type == 2 ? "CONFIG " : type == 3 ? "STRING " : "";
        return std::string("GET DESCRIPTOR ") + kind + "Length:" + number(setup.wLength());
    }
    case 7: return "SET_DESCRIPTOR ";
    case 8: return "GET_CONFIGURATION ";
    case 9: return "SET_CONFIGURATION " + number(setup.wValue());
    case 10: return "GET_INTERFACE ";
    case 11:
        // A number item already ends in a blank, so only one blank comes before "Interface:" in
        // that form and two in the bare form. For example, wValue 1 gives " 1  Interface:" or "1
        // Interface:".
        return "SET_INTERFACE Alt Setting:" + number(setup.wValue()) + (numberItems ? " Interface:" : "  Interface:") +
               number(setup.wIndex());
    case 12: return "SYNC_FRAME ";
    default: return "";
    }
}

std::string usbDemoText()
{
    return cannedText({"Decoding USB serial bus transactions between the X1 and X2 cursors.", "Please wait...",
                       "IN  Add: 2   EndPoint: 1", "DATA0 89 00", "ACK", "", "IN  Add: 2   EndPoint: 1", "DATA1 89 00",
                       "ACK", "", "OUT  Add: 2   EndPoint: 3", "DATA0 11 22 33 44 55 66 77 88", "ACK", ""},
                      "");
}

// ---- the window ----

void UsbWindowWriter::startLine(int64_t sample)
{
    // Each token line starts with a blank and a line break. This ends whatever data or handshake
    // text followed the previous token on its line.
    line_.assign(" ").append(kCrLf);
    line_ += numtext::formatText(timeText(callbacks_, sample), "!@@@@@@@@@ ");
}

void UsbWindowWriter::reset() { writeLine(out_, "USB RESET"); }

void UsbWindowWriter::noSync() { writeLine(out_, "No sync Found"); }

void UsbWindowWriter::token(UsbPacket kind, int64_t sample, int address, int endpoint)
{
    // The address is recorded before the filter check, so it is updated even for tokens that are
    // not written.
    haveLast_ = true;
    lastAddress_ = address;
    if (!passes(address))
        return;
    startLine(sample);
    line_ += packetName(kind);
    line_ += " Add:";
    appendItem(line_, address);
    line_ += ' ';
    line_ += " EndPoint:";
    appendItem(line_, endpoint);
    line_ += ' ';
    // No line end is written here, so any data or handshake output that follows goes on the same
    // line as the token.
    out_.write(line_);
}

void UsbWindowWriter::sof(int64_t sample, int frame)
{
    if (!sofTicked_)
        return;
    startLine(sample);
    line_ += "SOF   ";
    appendItem(line_, frame);
    line_ += kCrLf;
    out_.write(line_);
}

void UsbWindowWriter::setupRequest(const UsbSetup &setup)
{
    if (lastPasses())
        out_.write(usbRequestText(setup, true));
}

// The sample position is unused here: data text carries no time of its own and follows its token's
// line.
void UsbWindowWriter::data(UsbPacket kind, int64_t, std::span<const int> bytes)
{
    if (!lastPasses())
        return;
    line_.assign(packetName(kind));
    appendHexBytes(line_, bytes);
    line_ += ' ';
    out_.write(line_);
}

void UsbWindowWriter::handshake(UsbPacket kind)
{
    if (lastPasses())
        out_.write(packetName(kind));
}

void UsbWindowWriter::invalid() { writeLine(out_, "Invalid Token "); }

// ---- the mixed-signal program's low-speed window ----

void UsbLowSpeedWindowWriter::token(UsbPacket kind, int64_t, int address, int endpoint)
{
    const char *name = kind == UsbPacket::Setup ? "SETUP " : kind == UsbPacket::Out ? "OUT " : "IN ";
    // For example, an OUT token to address 2, endpoint 3 gives "OUT  Add: 2   EndPoint: 3 ", with
    // the extra blanks coming from the padded items.
    writeLine(out_, name + (" Add:" + numberItem(address)) + " " + " EndPoint:" + numberItem(endpoint));
}

void UsbLowSpeedWindowWriter::sof(int64_t, int frame) { writeLine(out_, "SOF " + numberItem(frame)); }

void UsbLowSpeedWindowWriter::setupRequest(const UsbSetup &setup)
{
    const std::string text = usbRequestText(setup, true);
    if (!text.empty())
        writeLine(out_, text);
}

void UsbLowSpeedWindowWriter::data(UsbPacket kind, int64_t, std::span<const int> bytes)
{
    std::string text = packetName(kind);
    appendHexBytes(text, bytes);
    writeLine(out_, text);
}

void UsbLowSpeedWindowWriter::handshake(UsbPacket kind)
{
    // The second line end leaves an empty line after each handshake, separating transactions.
    writeLine(out_, packetName(kind));
    out_.write(kCrLf);
}

void UsbLowSpeedWindowWriter::invalid() { writeLine(out_, "Invalid Token "); }

// ---- the library ----

uint32_t UsbLibraryWriter::milliseconds(int64_t sample) const
{
    // long double keeps the product exact for large sample counts. For example, sample 48000 at
    // 1000000 samples per second gives 48 ms, truncated toward zero.
    const long double ms = static_cast<long double>(sample) * 1000.0L / static_cast<long double>(samplesPerSecond_);
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(ms)));
}


void UsbLibraryWriter::record(uint8_t byte)
{
    // Once records_ is full, any further bytes are dropped without notice, and written_ stays at
    // the buffer's size.
    if (written_ < records_.size())
        records_[written_++] = byte;
}

void UsbLibraryWriter::header()
{
    // An address filter of 999 selects the "all addresses" heading.
    writeLine(out_, addressFilter_ == 999 ? std::string("Showing all address")
                                          : "Showing only device address " + std::to_string(addressFilter_));
}

void UsbLibraryWriter::reset() { writeLine(out_, "USB RESET"); }

void UsbLibraryWriter::token(UsbPacket kind, int64_t sample, int address, int endpoint)
{
    // The endpoint and address are stored before filtering, whether or not the token passes.
    lastEndpoint_ = endpoint;
    lastAddress_ = address;
    if (!passes(endpoint, address))
        return;
    line_.assign(" ");
    // Only SETUP tokens start on a new line; other tokens continue the current line after a blank.
    if (kind == UsbPacket::Setup)
        line_ += kCrLf;
    appendStamp(line_, milliseconds(sample));
    line_ += packetName(kind);
    line_ += " Add:";
    appendNumber(line_, address);
    line_ += "  EndPoint:";
    appendNumber(line_, endpoint);
    line_ += ' ';
    out_.write(line_);
}

void UsbLibraryWriter::sof(int64_t sample, int frame)
{
    if (!showSof_)
        return;
    line_.assign(" ");
    appendStamp(line_, milliseconds(sample));
    line_ += "SOF   ";
    appendNumber(line_, frame);
    out_.write(line_);
}

void UsbLibraryWriter::setupRequest(const UsbSetup &setup)
{
    if (lastPasses())
        out_.write(usbRequestText(setup, false));
}

void UsbLibraryWriter::data(UsbPacket kind, int64_t sample, std::span<const int> bytes)
{
    if (!lastPasses())
        return;
    // "%02X " per byte: at least two upper-case digits (three above 255,
    // the most being 765).
    line_.assign(packetName(kind));
    const size_t from = line_.size();
    // Four characters per byte plus the closing blank is the most that can be needed. The resize
    // below trims the string to what was actually written.
    line_.resize(from + 4 * bytes.size() + 1);
    char *at = line_.data() + from;
    for (int v : bytes) {
        // For example, 10 gives "0A " and 419 gives "1A3 ".
        if (v > 255)
            *at++ = kDigits[(v >> 8) & 15];
        *at++ = kDigits[(v >> 4) & 15];
        *at++ = kDigits[v & 15];
        *at++ = ' ';
    }
    *at++ = ' ';
    line_.resize(static_cast<size_t>(at - line_.data()));
    out_.write(line_);
    const uint32_t stamp = milliseconds(sample);
    // The time stamp is stored lowest byte first, then the low eight bits of each data byte. For
    // example, a stamp of 258 is recorded as 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        record(static_cast<uint8_t>(stamp >> (8 * i)));
    for (int v : bytes)
        record(static_cast<uint8_t>(v & 0xFF));
}

void UsbLibraryWriter::handshake(UsbPacket kind)
{
    if (!lastPasses())
        return;
    // The line end closes the line opened by the token and continued by the data.
    line_.assign(packetName(kind)).append(kCrLf);
    out_.write(line_);
}

void UsbLibraryWriter::invalid() { writeLine(out_, "Invalid Token "); }

} // namespace quelb::decode

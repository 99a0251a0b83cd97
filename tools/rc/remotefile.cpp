/*
 * Converts between the eight signal states and the one output byte, writes and reads the control
 * file, and builds the printed page. OutputByte and OutputStatesOf undo each other for states of 0
 * and 1. ReadRemoteFile reports through RemoteReadResult and keeps any names read before a
 * failure. RemoteDataLine reuses OutputByte for its decimal and hex columns.
 */
#include "remotefile.h"

#include "logfile.h"
#include "numtext.h"

namespace quelb::tools {

uint8_t OutputByte(const OutputStates &bits)
{
    unsigned byte = 0;
    // Walks from signal 7 down, doubling at each step, so signal n lands in bit n: with signals 0
    // and 2 high the sum runs 1, 2, 5. Any nonzero state counts as 1.
    for (int i = 7; i >= 0; --i)
        byte = byte * 2 + (bits[static_cast<size_t>(i)] ? 1 : 0);
    return static_cast<uint8_t>(byte);
}

OutputStates OutputStatesOf(uint8_t byte)
{
    OutputStates bits{};
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = (byte >> i) & 1;
    return bits;
}

std::string OutputByteLines(const std::vector<uint8_t> &bytes)
{
    std::string lines;
    for (const uint8_t byte : bytes)
        lines += std::to_string(byte) + "\r\n";
    return lines;
}

RemoteReadResult ReadRemoteFile(const std::string &path)
{
    RemoteReadResult result;
    const auto fields = logfile::ReadFields(path, 10);
    // Every failure except a foreign header ends here and names how many signal names were read,
    // so an unreadable or empty file reports 0.
    const auto failed = [&](size_t names) {
        result.message = "Could Not Read From " + path + " " + std::to_string(names);
        return result;
    };
    if (!fields || fields->empty())
        return failed(0);
    if ((*fields)[0].text.substr(0, 6) != "Remote") {
        result.message = "The file " + path + " is not a Quelb Remote Control File";
        return result;
    }
    for (size_t n = 1; n < fields->size() && n <= 8; ++n)
        result.names.push_back((*fields)[n].text);
    // The byte is the tenth field. When it is absent or not a byte, it is reset to 0 and count
    // stays 0, but the names are kept.
    if (fields->size() < 10 || !logfile::ByteOf((*fields)[9], result.byte)) {
        result.byte = 0;
        return failed(result.names.size());
    }
    result.count = 8;
    return result;
}

std::vector<std::string> RemotePageHeaderLines(const std::array<std::string, 8> &names, const std::string &date)
{
    std::vector<std::string> lines{"Quelb WJ Remote Comtroller", date, ""};
    for (size_t i = 0; i < names.size(); ++i)
        lines.push_back("Signal " + std::to_string(i) + " Name: " + names[i]);
    lines.push_back("");
    lines.push_back("Signal: 7 6 5 4 3 2 1 0    Dec    HEX");
    lines.push_back("        - - - - - - - -    ---    ---");
    return lines;
}

std::string RemoteDataLine(const OutputStates &bits)
{
    // Seven spaces match the width of "Signal:", so each " 0" or " 1" sits under its signal number
    // in the header.
    std::string line = "       ";
    for (int i = 7; i >= 0; --i)
        line += bits[static_cast<size_t>(i)] == 1 ? " 1" : " 0";
    const uint8_t byte = OutputByte(bits);
    return line + "    " + numtext::format(byte, "000") + "    " + numtext::formatText(numtext::hex(byte), "@@@");
}

} // namespace quelb::tools

/*
 * Turns I2C script text into pod calls and report lines. NextScriptToken cuts the text into <...>
 * tokens, and ClassifyToken matches each against kRows and parses its hex byte. TokenCalls expands
 * a token into SetSignals state lists and single GetSignals samples, and TokenLine formats the
 * token's line from the samples in ReadStates. RunI2CScript drives this chain token by token and
 * stops at the first call the bus does not answer.
 */
#include "i2cscript.h"

#include <quelbpod/quelbpod.h>

#include <cstdio>

namespace quelb::tools::i2c {

namespace {

// A nonzero field equals its prefix's length, e.g. 21 for "<Slave Address Read: ", so the two
// digits follow the prefix directly.
struct Row {
    std::string_view prefix;
    TokenKind kind;
    size_t field; // 0-based place of the hexadecimal field, 0 for none
};
// Tested in this order; the first the token begins with wins.
constexpr Row kRows[] = {
    {"<START>", TokenKind::Start, 0},
    {"<STOP>", TokenKind::Stop, 0},
    {"<ACK=", TokenKind::AckCheck, 0},
    {"<ACK>", TokenKind::MasterAck, 0},
    {"<No ACK>", TokenKind::MasterNack, 0},
    {"<Slave Address Read: ", TokenKind::ReadAddress, 21},
    {"<Slave Address Write: ", TokenKind::WriteAddress, 22},
    {"<Data to Slave: ", TokenKind::DataToSlave, 16},
    {"<Data from Slave: ", TokenKind::DataFromSlave, 0},
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hexByte(uint8_t value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// In a state, SDA is value 2 and SCL is value 1, so 3 has both lines high.
constexpr uint8_t kSda = 2;
constexpr int kLevelStates = 8;

// Repeats each state kLevelStates times: levels({2, 3, 1}) gives 24 states, eight each of 2, 3 and
// 1.
std::vector<uint8_t> levels(std::initializer_list<uint8_t> states)
{
    std::vector<uint8_t> out;
    for (uint8_t s : states)
        out.insert(out.end(), kLevelStates, s);
    return out;
}

// Six states per bit, SDA changing only while SCL is low, then `zeros`
// states with both lines low.
std::vector<uint8_t> byteStates(uint8_t byte, int zeros)
{
    std::vector<uint8_t> states;
    uint8_t previous = 0;
    // Bit 7 goes first. For 0xA1 this gives two states of 0, then two of 2 (SDA high, SCL low),
    // then two of 3 (SCL high). The next bit opens with two more states of 2, so SDA only moves
    // while SCL is low.
    for (int bit = 7; bit >= 0; --bit) {
        states.insert(states.end(), 2, previous);
        previous = byte >> bit & 1 ? kSda : 0;
        states.insert(states.end(), 2, previous);
        states.insert(states.end(), 2, static_cast<uint8_t>(previous + 1));
    }
    // 48 bit states plus the zeros: 50 states for a read address, 49 for a write address or a data
    // byte.
    states.insert(states.end(), static_cast<size_t>(zeros), 0);
    return states;
}

// Both drive SCL only and leave SDA released for the slave: a put sends one state, and a sample
// reads one state into its entry.
BusCall put(uint8_t state) { return {false, kDriveClock, {state}, 0}; }
BusCall sampleInto(int entry) { return {true, kDriveClock, {}, entry}; }

} // namespace

std::string ScriptScanner::NextScriptToken()
{
    // Text outside <...> is skipped; when no complete token is left, ScriptPos goes to the end, so
    // AtEnd turns true.
    const size_t open = ScriptBytes.find('<', ScriptPos);
    if (open == std::string::npos) {
        ScriptPos = ScriptBytes.size();
        return {};
    }
    const size_t close = ScriptBytes.find('>', open);
    if (close == std::string::npos) {
        ScriptPos = ScriptBytes.size();
        return {};
    }
    ScriptPos = close + 1;
    // For "ab<START>x" the token is "<START>" and ScriptPos is left at the x.
    return ScriptBytes.substr(open, close - open + 1);
}

Token ClassifyToken(std::string_view token)
{
    for (const Row &row : kRows) {
        if (!token.starts_with(row.prefix))
            continue;
        Token result{row.kind, 0};
        if (row.field != 0) {
            // The token ends in ">", so a short one fails here without
            // reading past it.
            const int high = row.field < token.size() ? hexDigit(token[row.field]) : -1;
            const int low = row.field + 1 < token.size() ? hexDigit(token[row.field + 1]) : -1;
            if (high < 0 || low < 0)
                return {};
            // Characters after the two digits are ignored, so "<Data to Slave: 1F2>" gives 0x1F.
            // "<Slave Address Read: A0>" gives 0xA0 | 1 = 0xA1, and "<Slave Address Write: A1>"
            // gives 0xA1 & 0xFE = 0xA0.
            result.byte = static_cast<uint8_t>(high << 4 | low);
            if (row.kind == TokenKind::ReadAddress)
                result.byte |= 1;
            if (row.kind == TokenKind::WriteAddress)
                result.byte &= 0xFE;
        }
        return result;
    }
    return {};
}

std::vector<BusCall> TokenCalls(const Token &token)
{
    switch (token.kind) {
    case TokenKind::Start:
        // Start is 2, 3, 1, so SDA falls while SCL is high; Stop is 0, 1, 3, so SDA rises while
        // SCL is high.
        return {{false, kDriveBoth, levels({2, 3, 1}), 0}};
    case TokenKind::Stop:
        return {{false, kDriveBoth, levels({0, 1, 3}), 0}};
    case TokenKind::MasterAck:
        return {{false, kDriveBoth, levels({0, 1, 0}), 0}};
    case TokenKind::MasterNack:
        return {{false, kDriveBoth, levels({2, 3, 2}), 0}};
    case TokenKind::ReadAddress:
        return {{false, kDriveBoth, byteStates(token.byte, 2), 0}};
    case TokenKind::WriteAddress:
    case TokenKind::DataToSlave:
        return {{false, kDriveBoth, byteStates(token.byte, 1), 0}};
    case TokenKind::AckCheck:
        // Clock low, clock high, sample SDA into entry 0 while SCL is high, then clock low again.
        return {put(0), put(1), sampleInto(0), put(0)};
    case TokenKind::DataFromSlave: {
        std::vector<BusCall> calls;
        for (int k = 0; k < 8; ++k) {
            calls.push_back(put(0));
            calls.push_back(put(1));
            // Bit 7 (k = 0) is stored in entry 2 and bit 0 in entry 23; these are the entries
            // TokenLine reads back, most significant first.
            calls.push_back(sampleInto(3 * k + 2));
        }
        calls.push_back(put(0));
        return calls;
    }
    case TokenKind::Bad:
        break;
    }
    return {};
}

std::string TokenLine(const Token &token, std::string_view text, const std::array<uint8_t, 257> &readStates)
{
    const auto byteLine = [](uint8_t byte, std::string_view event) {
        return hexByte(byte) + "  ,<" + std::string(event) + hexByte(byte) + ">";
    };
    switch (token.kind) {
    case TokenKind::Start:
        return "    ,<START>";
    case TokenKind::Stop:
        return "    ,<STOP>";
    case TokenKind::AckCheck:
        // Entry 0 holds what the last AckCheck left: a slave holding SDA low gives ACK=0, and an
        // unanswered sample (0xFF) gives ACK=1.
        return readStates[0] & kSda ? "    ,<ACK=1>" : "    ,<ACK=0>";
    case TokenKind::MasterAck:
        return "    ,<ACK>";
    case TokenKind::MasterNack:
        return "    ,<No ACK>";
    case TokenKind::ReadAddress:
        // Both address lines show the address with its R/W bit clear.
        return byteLine(static_cast<uint8_t>(token.byte & 0xFE), "Slave Address Read: ");
    case TokenKind::WriteAddress:
        return byteLine(token.byte, "Slave Address Write: ");
    case TokenKind::DataToSlave:
        return byteLine(token.byte, "Data to Slave: ");
    case TokenKind::DataFromSlave: {
        uint8_t value = 0;
        for (int k = 0; k < 8; ++k)
            value = static_cast<uint8_t>(value << 1 | (readStates[static_cast<size_t>(3 * k + 2)] & kSda ? 1 : 0));
        return byteLine(value, "Data from Slave: ");
    }
    case TokenKind::Bad:
        break;
    }
    // A bad token echoes its text, so "<Foo>" gives "<Bad Token <Foo>>".
    return "<Bad Token " + std::string(text) + ">";
}

bool PodBus::SetSignals(uint8_t mode, const std::vector<uint8_t> &states)
{
    std::vector<uint8_t> copy = states;
    return ::SetSignals(mode, static_cast<uint32_t>(copy.size()), copy.data()) == 1;
}

bool PodBus::GetSignals(uint8_t mode, uint8_t &sample) { return ::GetSignals(mode, 1, &sample) == 1; }

bool Interpreter::RunI2CScript(std::string script, Bus *bus, const std::function<void(const std::string &)> &report)
{
    ScriptScanner scanner(std::move(script));
    while (!scanner.AtEnd()) {
        const std::string text = scanner.NextScriptToken();
        if (text.empty())
            break;
        const Token token = ClassifyToken(text);
        bool answered = true;
        if (bus) {
            for (const BusCall &call : TokenCalls(token)) {
                uint8_t &sample = ReadStates[static_cast<size_t>(call.entry)];
                // After the first unanswered call, the token's later calls are skipped, but each
                // later sample entry is still set to 0xFF.
                if (call.sample && answered) {
                    uint8_t taken = 0;
                    answered = bus->GetSignals(call.mode, taken);
                    sample = taken;
                } else if (answered) {
                    answered = bus->SetSignals(call.mode, call.states);
                }
                // An unanswered bus reads as its pull-up holds it.
                if (call.sample && !answered)
                    sample = 0xFF;
            }
        }
        report(TokenLine(token, text, ReadStates));
        if (!answered) {
            report(std::string(kPodSilentLine));
            return false;
        }
    }
    return true;
}

// For date D and script S, the text is "Quelb YR I2C Script File  D" and then "S", each in double
// quotes and each ending in CR LF.
std::string ScriptFileText(std::string_view longDate, std::string_view script)
{
    std::string text = "\"";
    text += kScriptFileHeader;
    text += longDate;
    text += "\"\r\n\"";
    text += script;
    text += "\"\r\n";
    return text;
}

ScriptFileContent ReadScriptFileText(std::string_view content)
{
    // The header field: quoted to its closing quote, else to a comma or line end.
    size_t headerEnd;
    std::string_view header;
    // An opening quote with no closing one makes headerEnd npos and the header the rest of the
    // file.
    if (content.starts_with('"')) {
        headerEnd = content.find('"', 1);
        header = content.substr(1, headerEnd == std::string_view::npos ? std::string_view::npos : headerEnd - 1);
    } else {
        headerEnd = content.find_first_of(",\r\n");
        header = content.substr(0, headerEnd);
    }
    ScriptFileContent result;
    if (!header.starts_with("Quelb YR I2C"))
        return result;
    result.isScript = true;
    // A header with nothing after it counts as a script file with an empty script.
    if (headerEnd == std::string_view::npos)
        return result;
    // With no quote after the header record, first is npos and the script stays empty.
    const size_t first = content.find('"', headerEnd + 1);
    const size_t last = content.rfind('"');
    if (first != std::string_view::npos && last > first)
        result.script = content.substr(first + 1, last - first - 1);
    return result;
}

} // namespace quelb::tools::i2c

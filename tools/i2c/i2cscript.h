#pragma once
// The I2C controller's scripts without widgets: the token scanner, the
// token table, the state lists each token puts on SCL (signal 0) and SDA
// (signal 1), the run that reports one line per token, and the script
// file's text.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quelb::tools::i2c {

// Hands out the tokens of a script: each from a "<" to the first ">" after
// it; an unclosed last token is dropped.
class ScriptScanner {
public:
    explicit ScriptScanner(std::string script) : ScriptBytes(std::move(script)) {}
    // The next token, or the empty text at the end.
    std::string NextScriptToken();
    bool AtEnd() const { return ScriptPos >= ScriptBytes.size(); }

private:
    std::string ScriptBytes;
    size_t ScriptPos = 0;
};

enum class TokenKind {
    Start,
    Stop,
    AckCheck,   // reads the slave's acknowledge
    MasterAck,
    MasterNack,
    ReadAddress,
    WriteAddress,
    DataToSlave,
    DataFromSlave,
    Bad,        // matches no row, or its field is not two hexadecimal digits
};

struct Token {
    TokenKind kind = TokenKind::Bad;
    uint8_t byte = 0; // the byte put on the bus by the address and data tokens
};
Token ClassifyToken(std::string_view token);

// Drive modes: both lines driven, or SCL driven and SDA released.
constexpr uint8_t kDriveBoth = 3;
constexpr uint8_t kDriveClock = 1;

// One pod call of a token: a list of states put out, or one sample taken
// into ReadStates(entry).
struct BusCall {
    bool sample = false;
    uint8_t mode = kDriveBoth;
    std::vector<uint8_t> states;
    int entry = 0;
    bool operator==(const BusCall &) const = default;
};
// The pod calls of a token, in order (none for a bad token).
std::vector<BusCall> TokenCalls(const Token &token);

// The line a token reports; `readStates` are the samples after its calls.
std::string TokenLine(const Token &token, std::string_view text, const std::array<uint8_t, 257> &readStates);

// The pod as a run drives it; each call true when the pod answered.
class Bus {
public:
    virtual ~Bus() = default;
    virtual bool SetSignals(uint8_t mode, const std::vector<uint8_t> &states) = 0;
    virtual bool GetSignals(uint8_t mode, uint8_t &sample) = 0;
};

// The pod library's SetSignals and GetSignals, on the current pod.
class PodBus final : public Bus {
public:
    bool SetSignals(uint8_t mode, const std::vector<uint8_t> &states) override;
    bool GetSignals(uint8_t mode, uint8_t &sample) override;
};

// The line that ends a run whose pod stopped answering.
constexpr std::string_view kPodSilentLine = "<the pod did not answer>";

class Interpreter {
public:
    // Runs the script on the bus (none in demo mode), giving each token's
    // line to `report`. A call the pod does not answer ends the run after
    // its token's line, the samples it did not take reading SDA high, then
    // kPodSilentLine. False when the pod stopped answering.
    bool RunI2CScript(std::string script, Bus *bus, const std::function<void(const std::string &)> &report);

    // Samples of the calls that took one; zero at start, kept between runs.
    std::array<uint8_t, 257> ReadStates{};
};

// The script file: the header with the date, then the script (its own CR LF
// line breaks kept) between double quotes, each record ending in CR LF.
constexpr std::string_view kScriptFileHeader = "Quelb YR I2C Script File  ";
std::string ScriptFileText(std::string_view longDate, std::string_view script);

struct ScriptFileContent {
    bool isScript = false;
    std::string script;
};
// A script file's script: the text between the first double quote after the
// header record and the file's last one, so a script holding a double quote
// reads back whole. Not a script when the header's first 12 characters are
// not "Quelb YR I2C".
ScriptFileContent ReadScriptFileText(std::string_view content);

} // namespace quelb::tools::i2c

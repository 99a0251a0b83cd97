// Scene statements and built-in scenes for protocol traffic: serial, i2c,
// spi and ps2 (the statements are described in podsim/README.md).
#include "podsim/i2c_slave.h"
#include "podsim/protocols.h"
#include "podsim/sim.h"
#include "scene_statement.h"

#include <algorithm>
#include <functional>
#include <string>

namespace podsim {
namespace {

// Upper limit for every rate and baud option.
constexpr double kMaxHertz = 1e8;

// What the four statements share: when the traffic begins and repeats, and
// the options each of them may take (a null pointer: not this statement's).
struct Common {
    // Passed to driveTraffic as the start time of the traffic.
    double start = 100e-6;
    double every = 0; // 0: back to back
    // Set by the bare word once; drive then passes a repeat time of 0.
    bool once = false;
    double *rate = nullptr; // clock rate, or the baud rate (key "baud")
    double *gap = nullptr;
    bool *msbFirst = nullptr;
    // Line options this statement accepts, each pointing at the format field it sets.
    std::vector<std::pair<const char *, int *>> lines; // key and line number
};

// Splits "a:b:c" into its parts.
std::vector<std::string> parts(const std::string &word)
{
    // Empty parts are kept: "a::b" gives three parts and "" gives one empty part. Example:
    // "0x51:nack" gives "0x51" and "nack".
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t colon; (colon = word.find(':', from)) != std::string::npos; from = colon + 1)
        out.push_back(word.substr(from, colon - from));
    out.push_back(word.substr(from));
    return out;
}

// Fails the statement for values outside 0..255.
uint8_t byteOf(const std::string &text) { return static_cast<uint8_t>(Statement::integer(text, 0, 0xFF, "byte")); }

int lineOf(const std::string &text) { return static_cast<int>(Statement::integer(text, 0, 7, "line number")); }

// Reads the words from `first` on: key=value options are the common ones or
// go to `option` (false: not one of its keys); every other word is an item.
void readWords(const Statement &s, size_t first, Common &c,
               const std::function<bool(const std::string &, const std::string &)> &option,
               const std::function<void(const std::string &)> &item)
{
    // Only serial names its rate option baud; the other statements use rate.
    const std::string rateKey = s.keyword() == "serial" ? "baud" : "rate";
    for (size_t i = first; i < s.size(); ++i) {
        const std::string &w = s.word(i, "word");
        const auto eq = w.find('=');
        // A word without '=' is either the once flag or an item, handed to item in statement
        // order.
        if (eq == std::string::npos) {
            if (w == "once")
                c.once = true;
            else
                item(w);
            continue;
        }
        const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
        // Line keys are tried first. Only ss accepts none, which stores -1.
        const auto line = std::find_if(c.lines.begin(), c.lines.end(), [&](const auto &l) { return key == l.first; });
        if (line != c.lines.end()) {
            *line->second = value == "none" && key == std::string("ss") ? -1 : lineOf(value);
        } else if (key == "start") {
            c.start = Statement::seconds(value, 0, kSceneMaxSeconds, "start");
        } else if (key == "every") {
            // every must be at least kSceneMinSeconds, while start and gap may be 0.
            c.every = Statement::seconds(value, kSceneMinSeconds, kSceneMaxSeconds, "repeat time");
        } else if (key == rateKey && c.rate) {
            *c.rate = Statement::real(value, 1, kMaxHertz, rateKey == "baud" ? "baud rate" : "clock rate");
        } else if (key == "gap" && c.gap) {
            *c.gap = Statement::seconds(value, 0, kSceneMaxSeconds, "gap");
        } else if (key == "order" && c.msbFirst) {
            // The order option exists only for statements that set msbFirst; for i2c, order falls
            // through and is rejected.
            if (value != "msb" && value != "lsb")
                Statement::fail("bad bit order \"" + value + "\" (msb or lsb)");
            *c.msbFirst = value == "msb";
        } else if (!option || !option(key, value)) {
            Statement::fail("bad " + s.keyword() + " option \"" + w + "\"");
        }
    }
}

// Empty traffic is rejected. The repeat time is 0 with once, otherwise every when set, otherwise
// the traffic's own length so passes run back to back. Example: 3 ms of traffic with no every
// repeats every 3 ms.
void drive(SceneBuild &scene, const Traffic &traffic, const Common &c)
{
    if (traffic.seconds <= 0)
        Statement::fail("no traffic");
    driveTraffic(scene.currentPod(), traffic, c.start, c.once ? 0 : (c.every > 0 ? c.every : traffic.seconds));
}

// Compares every pair of lines. A line of -1, from ss=none, never clashes.
void distinctLines(std::initializer_list<int> lines, const char *message)
{
    for (auto a = lines.begin(); a != lines.end(); ++a)
        for (auto b = std::next(a); b != lines.end(); ++b)
            if (*a >= 0 && *a == *b)
                Statement::fail(message);
}

// text=... adds its characters; \s stands for a blank, \r, \n, \t and \\ as usual.
void addText(const std::string &text, std::vector<SerialCharacter> &out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A trailing lone backslash is kept as itself. An unknown escape gives the character after
        // the backslash, so a doubled backslash gives one.
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            c = e == 's' ? ' ' : e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        // Text characters always have a good stop bit.
        out.push_back({static_cast<uint8_t>(c), false});
    }
}

void readSerial(const Statement &s, SceneBuild &scene)
{
    // The serial line is the first word rather than an option, so serial has no line keys.
    const int line = lineOf(s.word(1, "line number"));
    SerialFormat f;
    Common c{.rate = &f.baud, .gap = &f.gapSeconds, .msbFirst = &f.msbFirst, .lines = {}};
    std::vector<SerialCharacter> characters;
    // Parity names accepted by the parity option.
    static const std::pair<const char *, Parity> parities[] = {
        {"none", Parity::None}, {"even", Parity::Even}, {"odd", Parity::Odd}, {"mark", Parity::Mark},
        {"space", Parity::Space}};
    readWords(
        s, 2, c,
        [&](const std::string &key, const std::string &value) {
            // Only 7 or 8 data bits are accepted.
            if (key == "bits") {
                f.dataBits = static_cast<int>(Statement::integer(value, 7, 8, "data bits"));
            } else if (key == "parity") {
                const auto found = std::find_if(std::begin(parities), std::end(parities),
                                                [&](const auto &p) { return value == p.first; });
                if (found == std::end(parities))
                    Statement::fail("bad parity \"" + value + "\"");
                f.parity = found->second;
            } else if (key == "text") {
                // text may appear several times and adds its characters after any items read
                // before it.
                addText(value, characters);
            } else {
                return false;
            }
            return true;
        },
        [&](const std::string &word) {
            const auto p = parts(word);
            // An item is a byte, optionally followed by :badstop to send a low stop bit.
            if (p.size() > 2 || (p.size() == 2 && p[1] != "badstop"))
                Statement::fail("bad serial character \"" + word + "\"");
            characters.push_back({byteOf(p[0]), p.size() == 2});
        });
    // serialTraffic adds a parity bit only at 7 data bits, so any other parity setting with 8 bits
    // is refused rather than silently dropped.
    if (f.parity != Parity::None && f.dataBits != 7)
        Statement::fail("a parity bit needs bits=7");
    drive(scene, serialTraffic(line, f, characters), c);
}

// i2c slave <address> [bytes...]: a memory on lines 0 and 1 of the pod.
void readI2cSlave(const Statement &s, SceneBuild &scene)
{
    // The address is word 2, since word 1 is the word slave.
    const auto address = static_cast<uint8_t>(s.integer(2, 0, 0xFF, "slave address"));
    std::vector<uint8_t> bytes;
    for (size_t i = 3; i < s.size(); ++i) {
        // The slave's memory holds at most 256 bytes.
        if (bytes.size() == 256)
            Statement::fail("more than 256 bytes for the slave's memory");
        bytes.push_back(static_cast<uint8_t>(s.integer(i, 0, 0xFF, "byte")));
    }
    attachI2cSlave(scene.currentPod(), address, bytes);
}

void readI2c(const Statement &s, SceneBuild &scene)
{
    // No traffic item is called "slave", so the two forms cannot be confused.
    if (s.has(1) && s.word(1, "word") == "slave") {
        readI2cSlave(s, scene);
        return;
    }
    I2cFormat f;
    // i2c has no msbFirst option, so its bytes always follow i2cTraffic's bit order.
    Common c{.rate = &f.clockHertz, .gap = &f.gapSeconds, .lines = {{"scl", &f.scl}, {"sda", &f.sda}}};
    std::vector<I2cItem> items;
    readWords(s, 1, c, {}, [&](const std::string &word) {
        if (word == "start" || word == "stop") {
            // start and stop are items of their own; the value and ack fields are not used for
            // them.
            items.push_back({word == "start" ? I2cItem::Start : I2cItem::Stop, 0, true});
            return;
        }
        const auto p = parts(word);
        if (p.size() > 2 || (p.size() == 2 && p[1] != "nack"))
            Statement::fail("bad i2c item \"" + word + "\"");
        // A plain byte is acknowledged. With :nack, the ninth clock carries a NACK.
        items.push_back({I2cItem::Byte, byteOf(p[0]), p.size() == 1});
    });
    distinctLines({f.scl, f.sda}, "scl and sda on one line");
    drive(scene, i2cTraffic(f, items), c);
}

void readSpi(const Statement &s, SceneBuild &scene)
{
    SpiFormat f;
    Common c{.rate = &f.clockHertz,
             .gap = &f.gapSeconds,
             .msbFirst = &f.msbFirst,
             .lines = {{"ss", &f.ss}, {"sck", &f.sck}, {"mosi", &f.mosi}, {"miso", &f.miso}}};
    // Starts with one frame, and each / opens another. Frames left empty, as from a leading or
    // doubled /, are erased before the traffic is built.
    std::vector<SpiFrame> frames(1);
    readWords(
        s, 1, c,
        [&](const std::string &key, const std::string &value) {
            if (key != "mode")
                return false;
            f.mode = static_cast<int>(Statement::integer(value, 0, 3, "mode"));
            return true;
        },
        [&](const std::string &word) {
            if (word == "/") {
                frames.emplace_back();
                return;
            }
            const auto p = parts(word);
            if (p.size() > 2)
                Statement::fail("bad spi byte \"" + word + "\"");
            frames.back().mosi.push_back(byteOf(p[0]));
            // A byte given without :miso answers 0xFF on MISO. Example: 0x00:0xEF sends 0x00 on
            // MOSI and 0xEF on MISO.
            frames.back().miso.push_back(p.size() == 2 ? byteOf(p[1]) : 0xFF);
        });
    std::erase_if(frames, [](const SpiFrame &frame) { return frame.mosi.empty(); });
    distinctLines({f.ss, f.sck, f.mosi, f.miso}, "two spi signals on one line");
    drive(scene, spiTraffic(f, frames), c);
}

void readPs2(const Statement &s, SceneBuild &scene)
{
    Ps2Format f;
    Common c{.rate = &f.clockHertz,
             .gap = &f.gapSeconds,
             .msbFirst = &f.msbFirst,
             .lines = {{"clock", &f.clock}, {"data", &f.data}}};
    std::vector<Ps2Frame> frames;
    readWords(s, 1, c, {}, [&](const std::string &word) {
        auto p = parts(word);
        Ps2Frame frame;
        // The host: prefix marks a host-to-device frame. The start and noack flags are accepted
        // only on those frames.
        if (p.front() == "host") {
            frame.host = true;
            p.erase(p.begin());
        }
        if (p.empty())
            Statement::fail("bad ps2 frame \"" + word + "\"");
        frame.value = byteOf(p.front());
        for (size_t i = 1; i < p.size(); ++i) {
            // Each suffix after the value spoils one part of the frame; any other suffix fails the
            // statement.
            bool *flag = p[i] == "parity"                  ? &frame.badParity
                         : p[i] == "stop"                  ? &frame.badStop
                         : p[i] == "start" && frame.host   ? &frame.badStart
                         : p[i] == "noack" && frame.host   ? &frame.noAck
                                                           : nullptr;
            if (!flag)
                Statement::fail("bad ps2 frame \"" + word + "\"");
            *flag = true;
        }
        frames.push_back(frame);
    });
    distinctLines({f.clock, f.data}, "clock and data on one line");
    drive(scene, ps2Traffic(f, frames), c);
}

// Each registration makes the keyword available to scene files under that name.
const SceneStatementRegistration serialStatement{"serial", readSerial};
const SceneStatementRegistration i2cStatement{"i2c", readI2c};
const SceneStatementRegistration spiStatement{"spi", readSpi};
const SceneStatementRegistration ps2Statement{"ps2", readPs2};

// Traffic on each decoder window's default lines, repeating.
const BuiltinSceneRegistration serialScene{
    "serial", "pod 1\n"
              "serial 0 baud=57600 gap=100us every=10ms text=Quelb\\sQV\\ssimulated\\spod:\\sline\\s0\\sat\\s57600\\sbaud\\r\\n\n"};
// Two transactions, the second using a repeated start and ending with a NACK on its last byte.
const BuiltinSceneRegistration i2cScene{
    "i2c", "pod 1\n"
           "i2c scl=1 sda=0 rate=100000 gap=200us every=5ms "
           "start 0xA0 0x00 0x10 0x51 0x56 stop start 0xA0 0x10 start 0xA1 0x51 0x56:nack stop\n"};
// A memory at A0 on lines 0 and 1 (the I2C controller's bus), the other lines free.
const BuiltinSceneRegistration i2cSlaveScene{"i2cslave", "pod 1\ni2c slave 0xA0 0x51 0x56 0x00 0x01\n"};
// Two frames separated by /, with the answering MISO bytes written as mosi:miso.
const BuiltinSceneRegistration spiScene{
    "spi", "pod 1\n"
           "spi ss=0 sck=1 mosi=2 miso=3 rate=1000000 mode=0 gap=100us every=2ms "
           "0x9F 0x00:0xEF 0x00:0x40 0x00:0x18 / 0x03 0x00 0x10 0x00 0x00:0x51 0x00:0x56 0x00:0x0D 0x00:0x0A\n"};
// Device frames followed by two host frames, each answered by a device frame.
const BuiltinSceneRegistration ps2Scene{
    "ps2", "pod 1\n"
           "ps2 clock=0 data=1 rate=12500 gap=1ms every=50ms "
           "0x15 0xF0 0x15 0x3C 0xF0 0x3C 0x24 0xF0 0x24 0x4B 0xF0 0x4B 0x32 0xF0 0x32 host:0xED 0xFA host:0x02 0xFA\n"};

} // namespace
} // namespace podsim

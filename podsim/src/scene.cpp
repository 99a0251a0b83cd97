// Scenes: which pods are plugged in and what their inputs see.
#include "podsim/capture.h"
#include "podsim/sim.h"
#include "podsim/usb_traffic.h"

#include <fstream>
#include <sstream>

namespace podsim {
namespace {

const std::map<std::string, std::string> &builtinScenes()
{
    static const std::map<std::string, std::string> scenes = {
        {"default",
         "pod 1\n"
         "line 0 clock 10us\nline 1 clock 20us\nline 2 clock 40us\nline 3 clock 80us\n"
         "line 4 clock 160us\nline 5 clock 320us\nline 6 clock 640us\nline 7 clock 1280us\n"
         "analog 1 sine 5 1000\nanalog 2 dc 2.5\n"},
        {"slowhost",
         "host 10\npod 1\n"
         "line 0 clock 10us\nline 1 clock 20us\nline 2 clock 40us\nline 3 clock 80us\n"},
        {"two", "pod 5\npod 9\n"},
        {"usb", "pod 1\nusb 0 1 full\nusb 2 3 low\n"},
        {"empty", ""},
        {"models", "pod 1 product=18\npod 2 product=19\npod 3 product=20\npod 4 vendor=0x0001\n"},
    };
    return scenes;
}

bool parseNumber(const std::string &text, uint32_t &value)
{
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(text, &used, 0);
        if (used != text.size() || v > UINT32_MAX)
            return false;
        value = static_cast<uint32_t>(v);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Seconds, with an optional unit: s, ms, us, ns.
bool parseSeconds(const std::string &text, double &seconds)
{
    try {
        size_t used = 0;
        const double v = std::stod(text, &used);
        const std::string unit = text.substr(used);
        const double scale = unit.empty() || unit == "s" ? 1
                             : unit == "ms"              ? 1e-3
                             : unit == "us"              ? 1e-6
                             : unit == "ns"              ? 1e-9
                                                         : -1;
        if (scale < 0)
            return false;
        seconds = v * scale;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool parseDouble(const std::string &text, double &value)
{
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size();
    } catch (const std::exception &) {
        return false;
    }
}

std::shared_ptr<LogicSource> parseLogic(const std::vector<std::string> &w, size_t at)
{
    if (at >= w.size())
        return nullptr;
    const std::string &kind = w[at];
    if (kind == "high" || kind == "low")
        return constantLevel(kind == "high");
    if (kind == "clock" && at + 1 < w.size()) {
        double period = 0, duty = 0.5, phase = 0;
        if (!parseSeconds(w[at + 1], period) || period <= 0)
            return nullptr;
        if (at + 2 < w.size() && !parseDouble(w[at + 2], duty))
            return nullptr;
        if (at + 3 < w.size() && !parseSeconds(w[at + 3], phase))
            return nullptr;
        return clockSignal(period, duty, phase);
    }
    if (kind == "pattern" && at + 2 < w.size()) {
        std::vector<bool> levels;
        for (char c : w[at + 1]) {
            if (c != '0' && c != '1')
                return nullptr;
            levels.push_back(c == '1');
        }
        double step = 0;
        if (levels.empty() || !parseSeconds(w[at + 2], step) || step <= 0)
            return nullptr;
        return patternSignal(levels, step);
    }
    return nullptr;
}

std::shared_ptr<AnalogSource> parseAnalog(const std::vector<std::string> &w, size_t at)
{
    if (at + 1 < w.size() && w[at] == "dc") {
        double v = 0;
        return parseDouble(w[at + 1], v) ? dcVolts(v) : nullptr;
    }
    if (at + 2 < w.size() && w[at] == "sine") {
        double amplitude = 0, hertz = 0, offset = 0;
        if (!parseDouble(w[at + 1], amplitude) || !parseDouble(w[at + 2], hertz))
            return nullptr;
        if (at + 3 < w.size() && !parseDouble(w[at + 3], offset))
            return nullptr;
        return sineVolts(amplitude, hertz, offset);
    }
    return nullptr;
}

bool parsePodOptions(const std::vector<std::string> &w, DeviceSpec &spec)
{
    uint32_t id = 0;
    if (w.size() < 2 || !parseNumber(w[1], id) || id > 0xFFFF)
        return false;
    spec.podId = static_cast<uint16_t>(id);
    for (size_t i = 2; i < w.size(); ++i) {
        const auto eq = w[i].find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        uint32_t n = 0;
        if (key == "product" && parseNumber(value, n) && n <= 0xFFFF)
            spec.productId = static_cast<uint16_t>(n);
        else if (key == "vendor" && parseNumber(value, n) && n <= 0xFFFF)
            spec.vendorId = static_cast<uint16_t>(n);
        else if (key == "driver" && value == "none")
            spec.driverVersion.reset();
        else if (key == "driver" && parseNumber(value, n))
            spec.driverVersion = n;
        else if (key == "chip" && (value == "fx2" || value == "older"))
            spec.olderChip = value == "older";
        else if (key == "speed" && (value == "high" || value == "full"))
            spec.fullSpeed = value == "full";
        else if (key == "open" && value == "fail")
            spec.failsToOpen = true;
        else
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<Sim> parseScene(const std::string &text, std::string *error)
{
    auto sim = std::make_shared<Sim>();
    std::shared_ptr<Pod> pod;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string &why) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return nullptr;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "host") {
            // The computer the pods stream to: how many MB/s it takes before
            // the pod's FIFO overflows (0 = no limit).
            double megabytes = 0;
            if (w.size() != 2 || !parseDouble(w[1], megabytes) || !(megabytes >= 0))
                return fail("bad host rate");
            CaptureModel model = captureModel();
            model.hostBytesPerSecond = megabytes * 1e6;
            setCaptureModel(model);
            continue;
        }
        if (w[0] == "pod") {
            DeviceSpec spec;
            if (!parsePodOptions(w, spec))
                return fail("bad pod line");
            pod = sim->plug(spec);
            continue;
        }
        if (!pod)
            return fail("an input line before the first pod line");
        if (w[0] == "line" || w[0] == "trg" || w[0] == "clk") {
            uint32_t n = 0;
            const bool numbered = w[0] == "line";
            if (numbered && (w.size() < 2 || !parseNumber(w[1], n) || n > 7))
                return fail("bad line number");
            auto source = parseLogic(w, numbered ? 2 : 1);
            if (!source)
                return fail("bad logic source");
            if (w[0] == "line")
                pod->setLine(static_cast<int>(n), source);
            else if (w[0] == "trg")
                pod->setTrg(source);
            else
                pod->setClk(source);
        } else if (w[0] == "analog") {
            uint32_t channel = 0;
            if (w.size() < 2 || !parseNumber(w[1], channel) || channel < 1 || channel > 2)
                return fail("bad analog channel");
            auto source = parseAnalog(w, 2);
            if (!source)
                return fail("bad analog source");
            pod->setAnalog(static_cast<int>(channel - 1), source);
        } else if (w[0] == "eeprom") {
            uint32_t address = 0;
            std::vector<uint8_t> bytes;
            if (w.size() < 3 || !parseNumber(w[1], address) || address >= kEepromSize)
                return fail("bad eeprom address");
            for (size_t i = 2; i < w.size(); ++i) {
                uint32_t byte = 0;
                if (!parseNumber(w[i], byte) || byte > 0xFF)
                    return fail("bad eeprom byte");
                bytes.push_back(static_cast<uint8_t>(byte));
            }
            pod->setEepromContents(address, bytes);
        } else if (w[0] == "usb") {
            uint32_t dp = 0, dm = 0;
            usb::SceneTraffic traffic;
            if (w.size() < 4 || !parseNumber(w[1], dp) || !parseNumber(w[2], dm) || dp > 7 || dm > 7 || dp == dm ||
                !usb::parseSceneTraffic(w, 3, traffic))
                return fail("bad usb line");
            auto [dPlus, dMinus] = usb::enumerationTraffic(traffic).lines(true);
            pod->setLine(static_cast<int>(dp), dPlus);
            pod->setLine(static_cast<int>(dm), dMinus);
        } else if (w[0] == "wire") {
            uint32_t from = 0, to = 0;
            if (w.size() != 3 || !parseNumber(w[1], from) || !parseNumber(w[2], to) || from > 7 || to > 7)
                return fail("bad wire");
            pod->wire(static_cast<int>(from), static_cast<int>(to));
        } else {
            return fail("unknown keyword " + w[0]);
        }
    }
    return sim;
}

std::shared_ptr<Sim> loadScene(const std::string &nameOrPath, std::string *error)
{
    if (auto found = builtinScenes().find(nameOrPath); found != builtinScenes().end())
        return parseScene(found->second, error);
    std::ifstream file(nameOrPath);
    if (!file) {
        if (error)
            *error = "no built-in scene and no readable file named " + nameOrPath;
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseScene(text.str(), error);
}

} // namespace podsim

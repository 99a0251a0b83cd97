// Scenes: which pods are plugged in and what their inputs see.
#include "podsim/capture.h"
#include "podsim/sim.h"
#include "scene_statement.h"

#include "file_io.h"

#include <span>
#include <sstream>

namespace podsim {
namespace {

// A scene is a short text; anything much larger is not one.
constexpr uint64_t kMaxSceneBytes = 1 << 20;
// The library lists at most 255 pods; a pod more could never be chosen.
constexpr size_t kMaxScenePods = 255;

// Built-in scene texts, parsed exactly like files. loadScene looks here first, so these names win
// over a registered scene or a file of the same name.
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
        {"mso",
         "pod 1\n"
         "line 0 clock 10us\nline 1 clock 20us\nline 2 clock 40us\nline 3 clock 80us\n"
         "analog 1 square -2.5 2.5 1000\nanalog 2 ramp -5 5 1ms\n"},
        {"logger",
         "continuous\npod 1\ncounter 1s\nanalog 1 sine 5 0.01\nanalog 2 ramp -10 10 60s\n"},
        {"scope",
         "continuous\npod 1\n"
         "analog 1 sine 2.5 1000\nanalog 2 spikes 1ms 42ns 5 noise 0.2 7\n"},
        {"two", "pod 5\npod 9\n"},
        {"empty", ""},
        {"models", "pod 1 product=18\npod 2 product=19\npod 3 product=20\npod 4 vendor=0x0001\n"},
    };
    return scenes;
}

// Reads a logic source starting at word `at`: high or low; clock with a period, an optional duty
// from 0 to 1 (default 0.5) and an optional phase; or pattern with bits and a step. s.end refuses
// any word after the last one a form takes.
std::shared_ptr<LogicSource> readLogic(const Statement &s, size_t at)
{
    const std::string &kind = s.word(at, "logic source");
    if (kind == "high" || kind == "low") {
        s.end(at + 1);
        return constantLevel(kind == "high");
    }
    if (kind == "clock") {
        const double period = s.seconds(at + 1, kSceneMinSeconds, kSceneMaxSeconds, "clock period");
        const double duty = s.has(at + 2) ? s.real(at + 2, 0, 1, "duty") : 0.5;
        const double phase =
            s.has(at + 3) ? s.seconds(at + 3, -kSceneMaxSeconds, kSceneMaxSeconds, "clock phase") : 0;
        s.end(at + 4);
        return clockSignal(period, duty, phase);
    }
    if (kind == "pattern") {
        const std::string &bits = s.word(at + 1, "pattern bits");
        std::vector<bool> levels;
        // Every character must be 0 or 1. For example, "pattern 0110 1us" is low, high, high, low,
        // each for 1 us, repeating as patternSignal steps through it.
        for (char c : bits) {
            if (c != '0' && c != '1')
                Statement::fail("bad pattern bits \"" + bits + "\" (0 and 1 only)");
            levels.push_back(c == '1');
        }
        const double step = s.seconds(at + 2, kSceneMinSeconds, kSceneMaxSeconds, "pattern step");
        s.end(at + 3);
        return patternSignal(levels, step);
    }
    // fail is [[noreturn]], so no return statement follows it.
    Statement::fail("bad logic source \"" + kind + "\"");
}

// Reads an analog source starting at word `at`. Every voltage is bounded by kSceneMaxVolts and
// every time by the shared scene limits.
std::shared_ptr<AnalogSource> readAnalog(const Statement &s, size_t at)
{
    const std::string &kind = s.word(at, "analog source");
    if (kind == "dc") {
        const double volts = s.real(at + 1, -kSceneMaxVolts, kSceneMaxVolts, "volts");
        s.end(at + 2);
        return dcVolts(volts);
    }
    if (kind == "sine") {
        const double amplitude = s.real(at + 1, -kSceneMaxVolts, kSceneMaxVolts, "amplitude");
        // A sine frequency may be 0, which leaves the constant offset (sin 0 = 0). A square
        // frequency must be at least one cycle per kSceneMaxSeconds.
        const double hertz = s.real(at + 2, 0, kSceneMaxHertz, "frequency");
        const double offset = s.has(at + 3) ? s.real(at + 3, -kSceneMaxVolts, kSceneMaxVolts, "offset") : 0;
        s.end(at + 4);
        return sineVolts(amplitude, hertz, offset);
    }
    if (kind == "square") {
        const double low = s.real(at + 1, -kSceneMaxVolts, kSceneMaxVolts, "low volts");
        const double high = s.real(at + 2, -kSceneMaxVolts, kSceneMaxVolts, "high volts");
        const double hertz = s.real(at + 3, 1 / kSceneMaxSeconds, kSceneMaxHertz, "frequency");
        s.end(at + 4);
        return squareWave(low, high, hertz);
    }
    if (kind == "ramp") {
        const double from = s.real(at + 1, -kSceneMaxVolts, kSceneMaxVolts, "start volts");
        const double to = s.real(at + 2, -kSceneMaxVolts, kSceneMaxVolts, "end volts");
        const double period = s.seconds(at + 3, kSceneMinSeconds, kSceneMaxSeconds, "ramp period");
        s.end(at + 4);
        return rampWave(from, to, period);
    }
    if (kind == "noise") {
        const double amplitude = s.real(at + 1, 0, kSceneMaxVolts, "noise amplitude");
        // The seed defaults to 1 when omitted.
        const auto seed = static_cast<uint32_t>(s.has(at + 2) ? s.integer(at + 2, 0, 0xFFFFFFFF, "noise seed") : 1);
        s.end(at + 3);
        return noiseVolts(amplitude, seed);
    }
    if (kind == "spikes") {
        const double every = s.seconds(at + 1, kSceneMinSeconds, kSceneMaxSeconds, "spike period");
        const double width = s.seconds(at + 2, kSceneMinSeconds, kSceneMaxSeconds, "spike width");
        const double volts = s.real(at + 3, -kSceneMaxVolts, kSceneMaxVolts, "spike volts");
        // Spikes wrap the source named after their three numbers, read by a recursive call that
        // also checks the statement's end. For example, "spikes 1ms 42ns 5 noise 0.2 7" passes
        // "noise 0.2 7" as the base, with 1 ms, 42 ns and 5 as period, width and volts. Refusing
        // spikes as the base keeps the recursion one level deep, and the base source cannot be
        // left out.
        if (s.word(at + 4, "analog source") == "spikes")
            Statement::fail("spikes over spikes");
        return periodicSpikes(readAnalog(s, at + 4), every, width, volts);
    }
    Statement::fail("bad analog source \"" + kind + "\"");
}

// Reads a pod id, then key=value options in any order. A later option overrides an earlier one
// with the same key. A word without = has an empty value, which none of the keys accept. Fields
// not given keep DeviceSpec's defaults.
DeviceSpec readPod(const Statement &s)
{
    DeviceSpec spec;
    spec.podId = static_cast<uint16_t>(s.integer(1, 0, 0xFFFF, "pod id"));
    for (size_t i = 2; i < s.size(); ++i) {
        const std::string &option = s.word(i, "pod option");
        const auto eq = option.find('=');
        const std::string key = option.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
        if (key == "product")
            spec.productId = static_cast<uint16_t>(Statement::integer(value, 0, 0xFFFF, "product"));
        else if (key == "vendor")
            spec.vendorId = static_cast<uint16_t>(Statement::integer(value, 0, 0xFFFF, "vendor"));
        else if (key == "driver" && value == "none")
            spec.driverVersion.reset();
        else if (key == "driver")
            spec.driverVersion = Statement::integer(value, 0, UINT32_MAX, "driver version");
        else if (key == "chip" && (value == "fx2" || value == "older"))
            spec.olderChip = value == "older";
        else if (key == "speed" && (value == "high" || value == "full"))
            spec.fullSpeed = value == "full";
        else if (key == "open" && value == "fail")
            spec.failsToOpen = true;
        else
            Statement::fail("bad pod option \"" + option + "\"");
    }
    return spec;
}

// Dispatches on the first word. Statements that touch only the new Sim and its pods act at once.
// host, frontend, continuous, plug and unplug change the process-wide capture model or schedule
// against the wall clock, so they are queued in scene.settings instead.
void readStatement(const Statement &s, SceneBuild &scene)
{
    const std::string &keyword = s.keyword();
    if (keyword == "host") {
        // The computer the pods stream to: how many MB/s it takes before
        // the pod's FIFO overflows (0 = no limit).
        const double megabytes = s.real(1, 0, kSceneMaxMegabytesPerSecond, "host rate");
        s.end(2);
        scene.settings.push_back([megabytes] {
            CaptureModel model = captureModel();
            model.hostBytesPerSecond = megabytes * 1e6;
            setCaptureModel(model);
        });
    } else if (keyword == "pod") {
        // Counts the pods already plugged, so the 256th pod line is refused.
        if (scene.sim->pods().size() >= kMaxScenePods)
            Statement::fail("more than " + std::to_string(kMaxScenePods) + " pods");
        // line, trg, clk, analog, eeprom, counter, wire and plug statements apply to this pod
        // until the next pod line.
        scene.pod = scene.sim->plug(readPod(s));
    } else if (keyword == "line") {
        Pod &pod = scene.currentPod();
        const int line = static_cast<int>(s.integer(1, 0, 7, "line number"));
        pod.setLine(line, readLogic(s, 2));
    } else if (keyword == "trg" || keyword == "clk") {
        Pod &pod = scene.currentPod();
        auto source = readLogic(s, 1);
        if (keyword == "trg")
            pod.setTrg(std::move(source));
        else
            pod.setClk(std::move(source));
    } else if (keyword == "analog") {
        Pod &pod = scene.currentPod();
        const int channel = static_cast<int>(s.integer(1, 1, 2, "analog channel"));
        // Channels are numbered 1 and 2 in the text and 0 and 1 in the pod.
        pod.setAnalog(channel - 1, readAnalog(s, 2));
    } else if (keyword == "frontend") {
        // The analog input's own error, on every simulated pod: it reads
        // gain x volts + zero error.
        const auto channel = static_cast<size_t>(s.integer(1, 1, 2, "analog channel") - 1);
        const double gain = s.real(2, 0, 100, "gain");
        const double zero = s.real(3, -kSceneMaxVolts, kSceneMaxVolts, "zero error");
        s.end(4);
        scene.settings.push_back([channel, gain, zero] {
            CaptureModel model = captureModel();
            model.analogGain[channel] = gain;
            model.analogZeroVolts[channel] = zero;
            setCaptureModel(model);
        });
    } else if (keyword == "unplug" || keyword == "plug") {
        // Timed from the moment the scene is loaded.
        std::shared_ptr<Pod> pod = scene.currentPod().shared_from_this();
        const double after = s.seconds(1, 0, kSceneMaxSeconds, "time");
        s.end(2);
        const bool plugIn = keyword == "plug";
        scene.settings.push_back([sim = scene.sim, pod, plugIn, after] {
            // now() is read when the setting runs, after the whole scene has parsed. So "unplug
            // 2s" counts from the end of loading, not from the statement's own line.
            const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(after));
            sim->schedule(pod, plugIn, std::chrono::steady_clock::now() + delay);
        });
    } else if (keyword == "eeprom") {
        Pod &pod = scene.currentPod();
        const uint32_t address = s.integer(1, 0, kEepromSize - 1, "eeprom address");
        // Asks for word 2 first so that at least one byte is required. The check below then lets
        // the address plus the byte count reach kEepromSize but not exceed it.
        s.word(2, "eeprom byte");
        if (address + (s.size() - 2) > kEepromSize)
            Statement::fail("eeprom bytes run past the end (" + std::to_string(kEepromSize) + " bytes)");
        std::vector<uint8_t> bytes;
        for (size_t i = 2; i < s.size(); ++i)
            bytes.push_back(static_cast<uint8_t>(s.integer(i, 0, 0xFF, "eeprom byte")));
        pod.setEepromContents(address, bytes);
    } else if (keyword == "counter") {
        // One counter on the eight lines, line n its bit n.
        Pod &pod = scene.currentPod();
        const double step = s.seconds(1, kSceneMinSeconds, kSceneMaxSeconds, "counter step");
        const double start = s.has(2) ? s.seconds(2, 0, kSceneMaxSeconds, "counter start") : 0;
        s.end(3);
        setCounter(pod, step, start);
    } else if (keyword == "continuous") {
        s.end(1);
        scene.settings.push_back([] {
            CaptureModel model = captureModel();
            model.continuousTime = true;
            setCaptureModel(model);
        });
    } else if (keyword == "wire") {
        Pod &pod = scene.currentPod();
        const int from = static_cast<int>(s.integer(1, 0, 7, "output line"));
        const int to = static_cast<int>(s.integer(2, 0, 7, "input line"));
        s.end(3);
        pod.wire(from, to);
    } else if (const StatementReader reader = registeredStatement(keyword)) {
        reader(s, scene);
    } else {
        Statement::fail("unknown keyword " + keyword);
    }
}

} // namespace

// Reads the text line by line, drops everything from # on, splits on whitespace and reads each
// non-empty line. Line numbers count blank and comment lines too. The first SceneError stops
// parsing, reports "line N: ..." through error if given, and returns nullptr. Because the settings
// run only after the loop, a failing scene changes no capture model and schedules nothing.
std::shared_ptr<Sim> parseScene(const std::string &text, std::string *error)
{
    // Starts with a fresh Sim, no current pod and no queued settings.
    SceneBuild scene{std::make_shared<Sim>(), nullptr, {}};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    try {
        while (std::getline(lines, line)) {
            ++number;
            if (auto hash = line.find('#'); hash != std::string::npos)
                line.erase(hash);
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;)
                w.push_back(word);
            if (!w.empty())
                readStatement(Statement(std::move(w)), scene);
        }
    } catch (const SceneError &e) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + e.message;
        return nullptr;
    }
    // Settings run in statement order, so of two host lines the later one wins.
    for (const auto &apply : scene.settings)
        apply();
    return scene.sim;
}

// Looks up a built-in scene, then a registered one, and only then reads a file.
std::shared_ptr<Sim> loadScene(const std::string &nameOrPath, std::string *error)
{
    if (auto found = builtinScenes().find(nameOrPath); found != builtinScenes().end())
        return parseScene(found->second, error);
    if (const std::string *text = registeredScene(nameOrPath))
        return parseScene(*text, error);
    // Whatever is not a regular file (a directory, a FIFO, a device) is no
    // scene: opened without waiting and refused like a missing file.
    // The size is checked before anything is read, and no more than one
    // byte past the limit is ever read: a file that grows meanwhile is
    // refused, not taken whole.
    const quelb::InputFile file(nameOrPath.c_str());
    const auto refused = [&] {
        if (error)
            *error = "no built-in scene and no readable file named " + nameOrPath;
        return nullptr;
    };
    // A missing file, one that cannot be opened and one over 1 MiB all get the same message.
    if (!file.isOpen() || file.size() > kMaxSceneBytes)
        return refused();
    // The buffer is one byte longer than the reported size, so the read takes at most
    // kMaxSceneBytes + 1 bytes. More than kMaxSceneBytes read means the file grew past the limit
    // after its size was taken.
    std::string text(static_cast<size_t>(file.size()) + 1, '\0');
    const size_t got = file.readAt(0, std::span(reinterpret_cast<uint8_t *>(text.data()), text.size()));
    if (got > kMaxSceneBytes)
        return refused();
    // Cuts the text to the bytes actually read, dropping the unused trailing zero.
    text.resize(got);
    return parseScene(text, error);
}

} // namespace podsim

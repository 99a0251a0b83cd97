#pragma once
// One statement of a scene file, read word by word. Every number a statement
// takes goes through these readers: only a finite number inside the
// statement's range is accepted, anything else throws a SceneError that
// parseScene turns into its one-line message with the line number.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace podsim {

class Pod;
class Sim;

struct SceneError {
    std::string message;
};

// The ranges scene numbers share (podsim/README.md lists them).
constexpr double kSceneMinSeconds = 1e-9; // periods and durations
constexpr double kSceneMaxSeconds = 1e6;
constexpr double kSceneMaxVolts = 1000;
constexpr double kSceneMaxHertz = 1e9;
constexpr double kSceneMaxMegabytesPerSecond = 1e6;

class Statement {
public:
    explicit Statement(std::vector<std::string> words) : words_(std::move(words)) {}

    const std::string &keyword() const { return words_.front(); }
    size_t size() const { return words_.size(); }
    bool has(size_t i) const { return i < words_.size(); }
    // Word i; a missing one is an error naming `what`.
    const std::string &word(size_t i, std::string_view what) const;
    // An integer (decimal, or hex with 0x) from min to max.
    uint32_t integer(size_t i, uint32_t min, uint32_t max, std::string_view what) const;
    // A finite number from min to max.
    double real(size_t i, double min, double max, std::string_view what) const;
    // A time with an optional unit (s, ms, us, ns), in seconds, from min to max.
    double seconds(size_t i, double min, double max, std::string_view what) const;
    // No words after word `count - 1`.
    void end(size_t count) const;

    // The same readers on a text that is not a whole word (key=value options).
    static uint32_t integer(const std::string &text, uint32_t min, uint32_t max, std::string_view what);
    static double real(const std::string &text, double min, double max, std::string_view what);
    static double seconds(const std::string &text, double min, double max, std::string_view what);
    [[noreturn]] static void fail(std::string message);

private:
    std::vector<std::string> words_;
};

// What a scene builds while it is read. Nothing of it is seen outside
// before the whole scene has parsed: the bus and its pods are new, and
// settings that reach beyond the bus wait in `settings`.
struct SceneBuild {
    std::shared_ptr<Sim> sim;
    std::shared_ptr<Pod> pod; // the pod of the last pod line
    std::vector<std::function<void()>> settings;

    // The pod input statements apply to.
    Pod &currentPod() const;
};

// Statements and built-in scenes kept beside what they build (protocol
// traffic ...) register at static initialisation:
// `const SceneStatementRegistration r{"serial", reader};`
using StatementReader = std::function<void(const Statement &, SceneBuild &)>;
struct SceneStatementRegistration {
    SceneStatementRegistration(std::string keyword, StatementReader reader);
};
struct BuiltinSceneRegistration {
    BuiltinSceneRegistration(std::string name, std::string text);
};
// The registered reader of a keyword (empty when none), and the text of a
// registered built-in scene (nullptr when none).
StatementReader registeredStatement(const std::string &keyword);
const std::string *registeredScene(const std::string &name);

} // namespace podsim

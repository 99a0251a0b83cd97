/*
 * Parses and range-checks the words of one scene statement, and keeps the registries of extra
 * keywords and built-in scenes. Each indexed reader fetches word i, failing with "missing ..."
 * when it is absent, and passes it to the static reader of the same name. That reader returns a
 * value within min to max or throws SceneError through fail, naming the word and its range. Both
 * registries share one mutex-guarded instance, filled at static initialisation and read by
 * parseScene and loadScene.
 */
#include "scene_statement.h"

#include "podsim/sim.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>

namespace podsim {
namespace {

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// Formats the range part of an error message, e.g. " (0 to 255)".
template <typename T> std::string rangeText(T min, T max)
{
    std::ostringstream text;
    text << " (" << min << " to " << max << ")";
    return text.str();
}

[[noreturn]] void outOfRange(std::string_view what, const std::string &text, std::string range)
{
    Statement::fail("bad " + std::string(what) + " " + quoted(text) + range);
}

// A finite number at the start of `text`; what follows it is left in `rest`.
bool readReal(const std::string &text, double &value, std::string_view &rest)
{
    // A leading + is skipped because from_chars refuses it. "inf" and "nan" do parse, but isfinite
    // turns them away.
    const char *first = text.data(), *last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first)
        return false;
    rest = std::string_view(end, static_cast<size_t>(last - end));
    return std::isfinite(value);
}

} // namespace

const std::string &Statement::word(size_t i, std::string_view what) const
{
    if (!has(i))
        fail("missing " + std::string(what));
    return words_[i];
}

uint32_t Statement::integer(size_t i, uint32_t min, uint32_t max, std::string_view what) const
{
    return integer(word(i, what), min, max, what);
}

double Statement::real(size_t i, double min, double max, std::string_view what) const
{
    return real(word(i, what), min, max, what);
}

double Statement::seconds(size_t i, double min, double max, std::string_view what) const
{
    return seconds(word(i, what), min, max, what);
}

// For example, end(2) on "host 10 x" fails with: unexpected "x" after host.
void Statement::end(size_t count) const
{
    if (words_.size() > count)
        fail("unexpected " + quoted(words_[count]) + " after " + keyword());
}

// Hex needs at least one digit after 0x: "0x" alone is read as decimal and fails at the x. A sign
// of either kind fails the unsigned parse. Reading into 64 bits lets a value above UINT32_MAX be
// refused by the max check instead of wrapping.
uint32_t Statement::integer(const std::string &text, uint32_t min, uint32_t max, std::string_view what)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *first = text.data() + (hex ? 2 : 0), *last = text.data() + text.size();
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    // end != last refuses trailing text such as "10us". first == last catches an empty value such
    // as "product=".
    if (error != std::errc() || end != last || first == last || value < min || value > max)
        outOfRange(what, text, rangeText(min, max));
    return static_cast<uint32_t>(value);
}

double Statement::real(const std::string &text, double min, double max, std::string_view what)
{
    double value = 0;
    std::string_view rest;
    if (!readReal(text, value, rest) || !rest.empty() || value < min || value > max)
        outOfRange(what, text, rangeText(min, max));
    return value;
}

// The unit follows the number with no space: "10us" is 10 × 1e-6 s. No unit means seconds, and any
// other suffix gives scale 0, which fails.
double Statement::seconds(const std::string &text, double min, double max, std::string_view what)
{
    double value = 0;
    std::string_view unit;
    const bool number = readReal(text, value, unit);
    const double scale = unit.empty() || unit == "s" ? 1
                         : unit == "ms"              ? 1e-3
                         : unit == "us"              ? 1e-6
                         : unit == "ns"              ? 1e-9
                                                     : 0;
    const double seconds = value * scale;
    // A relative margin, so that 0.001us reads as the 1 ns it means.
    const double margin = 1e-12;
    // A value just outside the range by less than the margin is accepted and clamped onto the
    // range's end. The result is therefore always within min to max.
    if (!number || scale == 0 || seconds < min - std::abs(min) * margin || seconds > max + std::abs(max) * margin)
        outOfRange(what, text, rangeText(min, max) + " s");
    return std::clamp(seconds, min, max);
}

// SceneError is a plain struct, not a std::exception, so only handlers that name it, as parseScene
// does, catch it.
void Statement::fail(std::string message) { throw SceneError{std::move(message)}; }

namespace {

struct Registered {
    std::mutex mutex;
    std::map<std::string, StatementReader> statements;
    std::map<std::string, std::string> scenes;
};

Registered &registered()
{
    static Registered instance;
    return instance;
}

} // namespace

SceneStatementRegistration::SceneStatementRegistration(std::string keyword, StatementReader reader)
{
    std::lock_guard lock(registered().mutex);
    registered().statements[std::move(keyword)] = std::move(reader);
}

BuiltinSceneRegistration::BuiltinSceneRegistration(std::string name, std::string text)
{
    std::lock_guard lock(registered().mutex);
    registered().scenes[std::move(name)] = std::move(text);
}

StatementReader registeredStatement(const std::string &keyword)
{
    std::lock_guard lock(registered().mutex);
    const auto found = registered().statements.find(keyword);
    // Returns a copy of the reader, so the caller can invoke it after the lock is released.
    return found == registered().statements.end() ? StatementReader() : found->second;
}

const std::string *registeredScene(const std::string &name)
{
    std::lock_guard lock(registered().mutex);
    const auto found = registered().scenes.find(name);
    // Entries are only added, never removed, so the text stays where it is.
    return found == registered().scenes.end() ? nullptr : &found->second;
}

// The current pod is the one from the last pod line. Any pod statement before the first pod line
// fails here.
Pod &SceneBuild::currentPod() const
{
    if (!pod)
        Statement::fail("an input line before the first pod line");
    return *pod;
}

} // namespace podsim

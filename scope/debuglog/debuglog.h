#pragma once
// The analog programs' optional debug log: "log.txt" in the current
// directory, on only when the marker "logit.txt" is there at start-up. Each
// entry is the signed 32-bit tick, two blanks and the text, ending CR LF; the
// file is opened per entry, and an entry that cannot be written is dropped.
#include <cstdint>
#include <functional>
#include <string_view>

namespace quelb::scope {

class DebugLog {
public:
    // A log that would grow past this is emptied first.
    static constexpr int64_t LimitBytes = 16 * 1024 * 1024;

    explicit DebugLog(std::function<uint32_t()> tick) : tick_(std::move(tick)) {}

    // Decides once whether to log, and empties "log.txt" when it does.
    void OpenDebugLog();
    void WriteDebugLog(std::string_view text);
    bool LogEnabled() const { return enabled_; }

private:
    std::function<uint32_t()> tick_;
    bool enabled_ = false;
};

} // namespace quelb::scope

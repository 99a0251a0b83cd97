// Generator images: the start command, the wait for the start condition on
// TRG, and the pattern put out one byte per sample period.
#include "podsim/generator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

namespace podsim {
namespace {

using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;

constexpr uint8_t kCommands = 0x01;
constexpr uint8_t kPattern = 0x02;
constexpr uint8_t kUnderrun = 0x01;

// The start condition is looked for this far ahead, at this step.
constexpr int64_t kConditionHorizonNs = 50'000'000;
constexpr int64_t kConditionStepNs = 20;

std::atomic<bool> realTimeWanted{false};

enum class Condition : uint8_t { AtOnce, TrgRising, TrgFalling, TrgHigh, TrgLow };

struct Timing {
    uint32_t cycles;     // of the 48 MHz clock per sample
    Condition condition;
    bool clkRising;      // outputs change on the rising CLK edge
};

// The waveform tables this firmware knows: state 6 branches early (0x3D) in
// the fastest one, two cycles per sample; the others take d + e + 1 cycles
// from the lengths of states 4 and 5. Bytes 0-3 hold the wait for TRG.
std::optional<Timing> decodeTable(std::span<const uint8_t> table)
{
    Timing timing{};
    timing.cycles = table[6] == 0x3D ? 2u : uint32_t{table[4]} + table[5] + 1;
    timing.clkRising = table[16] == 0xE3;
    if (table[0] == 0x01)
        timing.condition = Condition::AtOnce;
    else if (table[2] == 0x13)
        timing.condition = Condition::TrgRising;
    else if (table[2] == 0x1A)
        timing.condition = Condition::TrgFalling;
    else if (table[2] == 0x22 || table[2] == 0x2A)
        timing.condition = Condition::TrgHigh;
    else if (table[2] == 0x14 || table[2] == 0x15)
        timing.condition = Condition::TrgLow;
    else
        return std::nullopt;
    return timing;
}

bool trgLevel(const Pod &pod, int64_t ns)
{
    const auto &trg = pod.inputs().trg;
    return trg ? trg->level(static_cast<double>(ns) * 1e-9) : true;
}

// Pod time of the first moment at or after `from` that meets the condition.
std::optional<int64_t> findStart(const Pod &pod, Condition condition, int64_t from)
{
    if (condition == Condition::AtOnce)
        return from;
    bool before = trgLevel(pod, from);
    for (int64_t t = from; t <= from + kConditionHorizonNs; t += kConditionStepNs) {
        const bool now = trgLevel(pod, t);
        const bool met = condition == Condition::TrgHigh      ? now
                         : condition == Condition::TrgLow     ? !now
                         : condition == Condition::TrgRising  ? (!before && now)
                                                              : (before && !now);
        if (met)
            return t;
        before = now;
    }
    return std::nullopt;
}

class Generator final : public ImageBehaviour {
public:
    explicit Generator(const ImageId &id) : id_(id), realTime_(realTimeWanted.load()) {}

    ~Generator() override
    {
        if (pacer_.joinable()) {
            {
                std::lock_guard lock(pacerMutex_);
                stopping_ = true;
            }
            pacerWake_.notify_all();
            pacer_.join();
        }
    }

    bool serves(uint8_t address) const override { return address == kCommands || address == kPattern; }

    void onRequest(Pod &pod, uint8_t address) override
    {
        if (address == kCommands) {
            const PendingTransfer *command = pod.pending(address);
            const auto timing = decodeCommand(std::span(command->data, command->length));
            pod.completeOut(address);
            if (timing && !timing_)
                begin(pod, *timing);
            return;
        }
        hostIdle_ = false;
        if (startNs_ && !realTime_)
            put(pod);
    }

    // The host ended its writes: running dry from now on is no underrun.
    void onAbort(Pod &, uint8_t address) override
    {
        if (address == kPattern)
            hostIdle_ = true;
    }

private:
    std::optional<Timing> decodeCommand(std::span<const uint8_t> command) const
    {
        if (command.empty() || command[0] != 0x01)
            return std::nullopt;
        if (id_.kind == ImageKind::Generator)
            return command.size() == 33 ? decodeTable(command.subspan(1)) : std::nullopt;
        if (command.size() != 2 || id_.variant > 4)
            return std::nullopt;
        return Timing{uint32_t{command[1]} + 1, static_cast<Condition>(id_.variant), true};
    }

    void begin(Pod &pod, const Timing &timing)
    {
        timing_ = timing;
        startNs_ = findStart(pod, timing.condition, pod.timeNs());
        if (!startNs_)
            return; // the condition never comes: the writes stay pending
        if (realTime_) {
            const auto wait = std::chrono::nanoseconds(*startNs_ - pod.timeNs());
            pacer_ = std::thread([this, &pod, due = std::chrono::steady_clock::now() + wait] { pace(pod, due); });
        } else {
            put(pod);
        }
    }

    // Sample n changes the lines this long after the start.
    int64_t sampleOffsetNs(uint64_t n) const
    {
        const uint64_t twelfths = n * timing_->cycles * 250 + (timing_->clkRising ? 0 : timing_->cycles * 125);
        return static_cast<int64_t>(twelfths / 12);
    }

    // Puts out every pending write (the pod has room for all of them).
    void put(Pod &pod)
    {
        while (const PendingTransfer *write = pod.pending(kPattern)) {
            takeWrite(pod, *write);
            pod.completeOut(kPattern);
        }
    }

    void takeWrite(Pod &pod, const PendingTransfer &write)
    {
        for (uint32_t i = 0; i < write.length; ++i, ++samplesOut_) {
            const uint8_t level = write.data[i];
            if (samplesOut_ > 0 && level == lastLevel_)
                continue;
            lastLevel_ = level;
            pod.advanceTime(*startNs_ + sampleOffsetNs(samplesOut_) - pod.timeNs());
            pod.recordOutput(0xFF, level);
        }
        pod.advanceTime(*startNs_ + sampleOffsetNs(samplesOut_) - pod.timeNs());
    }

    // Real time: a write is taken when the pod reaches it; none there by
    // then is an underrun (unless the host has ended its writes), and the
    // pod goes on with the next write to come.
    void pace(Pod &pod, std::chrono::steady_clock::time_point due)
    {
        const auto periodNs = [this](uint64_t samples) {
            return std::chrono::nanoseconds(sampleOffsetNs(samples) - sampleOffsetNs(0));
        };
        for (;;) {
            {
                std::unique_lock lock(pacerMutex_);
                if (pacerWake_.wait_until(lock, due, [this] { return stopping_; }))
                    return;
            }
            const uint32_t taken = pod.withLock([this](Pod &p) -> uint32_t {
                const PendingTransfer *write = p.pending(kPattern);
                if (!write) {
                    if (samplesOut_ > 0 && !hostIdle_)
                        p.setStatus(kUnderrun);
                    return 0;
                }
                const uint32_t length = write->length;
                takeWrite(p, *write);
                p.completeOut(kPattern);
                return length;
            });
            const auto now = std::chrono::steady_clock::now();
            due = taken ? due + periodNs(taken) : now + std::chrono::microseconds(100);
        }
    }

    const ImageId id_;
    const bool realTime_;
    std::optional<Timing> timing_;
    std::optional<int64_t> startNs_;
    uint64_t samplesOut_ = 0;
    uint8_t lastLevel_ = 0;
    bool hostIdle_ = false;

    std::thread pacer_;
    std::mutex pacerMutex_;
    std::condition_variable pacerWake_;
    bool stopping_ = false;
};

std::unique_ptr<ImageBehaviour> make(Pod &, const ImageId &id) { return std::make_unique<Generator>(id); }

const BehaviourRegistration generator{ImageKind::Generator, make};
const BehaviourRegistration oldGenerator{ImageKind::OldGenerator, make};

} // namespace

void setGeneratorRealTime(bool realTime) { realTimeWanted.store(realTime); }

std::shared_ptr<EdgeSource> recordedLine(const std::vector<OutputStep> &steps, int line, double delaySeconds)
{
    const auto bit = [line](const OutputStep &step) { return ((step.levels >> line) & 1) != 0; };
    if (steps.empty())
        return scriptedEdges(true, {});
    std::vector<double> edges;
    bool level = bit(steps.front());
    for (const OutputStep &step : steps) {
        if (bit(step) == level)
            continue;
        level = !level;
        edges.push_back(static_cast<double>(step.timeNs) * 1e-9 + delaySeconds);
    }
    return scriptedEdges(bit(steps.front()), std::move(edges));
}

} // namespace podsim

// Generator images: the start command, the wait for the start condition on
// TRG, and the pattern put out one byte per sample period.
#include "podsim/generator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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
// Beyond that, the pod looks again every kWaitStep; pacing as fast as the
// host writes, each look runs kFastSearchNs of pod time ahead.
constexpr auto kWaitStep = std::chrono::milliseconds(1);
constexpr int64_t kFastSearchNs = 5'000'000;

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

bool trgLevel(const LogicSource *trg, int64_t ns)
{
    return trg ? trg->level(static_cast<double>(ns) * 1e-9) : true;
}

bool met(Condition condition, bool before, bool now)
{
    switch (condition) {
    case Condition::TrgHigh: return now;
    case Condition::TrgLow: return !now;
    case Condition::TrgRising: return !before && now;
    case Condition::TrgFalling: return before && !now;
    default: return true;
    }
}

// Pod time of the first moment in from .. to that meets the condition, the
// level just before `from` being `before`. A source that knows its edges is
// followed edge by edge; any other is looked at every kConditionStepNs.
std::optional<int64_t> findStart(const Pod &pod, Condition condition, int64_t from, int64_t to, bool before)
{
    if (condition == Condition::AtOnce)
        return from;
    const LogicSource *trg = pod.inputs().trg.get();
    if (const auto *edges = dynamic_cast<const EdgeSource *>(trg)) {
        for (int64_t t = from; t <= to;) {
            const bool now = trgLevel(trg, t);
            if (met(condition, before, now))
                return t;
            before = now;
            const double next = edges->nextEdge(static_cast<double>(t) * 1e-9);
            if (!(next * 1e9 <= static_cast<double>(to)))
                return std::nullopt;
            t = std::max<int64_t>(t + 1, static_cast<int64_t>(std::ceil(next * 1e9)));
        }
        return std::nullopt;
    }
    for (int64_t t = from; t <= to; t += kConditionStepNs) {
        const bool now = trgLevel(trg, t);
        if (met(condition, before, now))
            return t;
        before = now;
    }
    return std::nullopt;
}

class Generator final : public ImageBehaviour {
public:
    explicit Generator(const ImageId &id)
        : id_(id), realTime_(realTimeWanted.load()), hostBytesPerSecond_(captureModel().hostBytesPerSecond)
    {
    }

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
        const int64_t now = pod.timeNs();
        const bool level = trgLevel(pod.inputs().trg.get(), now);
        startNs_ = findStart(pod, timing.condition, now, now + kConditionHorizonNs, level);
        if (startNs_ && !realTime_) {
            started(pod);
            put(pod);
            return;
        }
        // A start condition further ahead (or a TRG source changed while the
        // pod waits) is looked for on a thread of its own, as time goes on.
        // It starts from the level seen here: a source changed before the
        // thread first runs is still a change.
        const auto due = std::chrono::steady_clock::now() +
                         std::chrono::nanoseconds(startNs_ ? *startNs_ - now : 0);
        pacer_ = std::thread([this, &pod, due, from = now, level] { run(pod, due, from, level); });
    }

    // Marks the start: CLK runs from here, one period per sample.
    void started(Pod &pod)
    {
        pod.startClockOutput(*startNs_, timing_->cycles * 250.0 / 12);
    }

    bool sleepUntil(std::chrono::steady_clock::time_point due)
    {
        std::unique_lock lock(pacerMutex_);
        return !pacerWake_.wait_until(lock, due, [this] { return stopping_; });
    }

    // Waits for the start condition (in pod time that keeps up with real
    // time, or runs ahead of it when pacing as fast as the host writes),
    // then paces the writes in real time.
    void run(Pod &pod, std::chrono::steady_clock::time_point due, int64_t from, bool before)
    {
        const auto waitBegan = std::chrono::steady_clock::now();
        int64_t searched = from;
        while (!pod.withLock([this](Pod &) { return startNs_.has_value(); })) {
            if (!sleepUntil(std::chrono::steady_clock::now() + kWaitStep))
                return;
            const bool startsNow = pod.withLock([&](Pod &p) {
                const int64_t to = realTime_ ? from + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                          std::chrono::steady_clock::now() - waitBegan).count()
                                             : searched + kFastSearchNs;
                startNs_ = findStart(p, timing_->condition, searched, to, before);
                before = trgLevel(p.inputs().trg.get(), to);
                searched = to + 1;
                if (startNs_ && !realTime_) {
                    started(p);
                    put(p);
                }
                return startNs_.has_value();
            });
            if (startsNow)
                due = waitBegan + std::chrono::nanoseconds(*startNs_ - from);
        }
        if (realTime_) {
            pod.withLock([this](Pod &p) { started(p); });
            pace(pod, due);
        }
    }

    // Real time: a write is taken when the pod reaches it; none there by
    // then (or one the host cannot have sent yet at its rate) is an underrun
    // (unless the host has ended its writes), and the pod goes on with the
    // next write to come.
    void pace(Pod &pod, std::chrono::steady_clock::time_point due)
    {
        const auto periodNs = [this](uint64_t samples) {
            return std::chrono::nanoseconds(sampleOffsetNs(samples) - sampleOffsetNs(0));
        };
        for (;;) {
            if (!sleepUntil(due))
                return;
            const uint32_t taken = pod.withLock([this](Pod &p) -> uint32_t {
                const PendingTransfer *write = p.pending(kPattern);
                if (!write) {
                    if (samplesOut_ > 0 && !hostIdle_)
                        p.setStatus(kUnderrun);
                    return 0;
                }
                const uint32_t length = write->length;
                const uint64_t end = samplesOut_ + length;
                if (hostBytesPerSecond_ > 0 && static_cast<double>(end) * 1e9 / hostBytesPerSecond_ >
                                                   static_cast<double>(sampleOffsetNs(end) - sampleOffsetNs(0)))
                    p.setStatus(kUnderrun);
                takeWrite(p, *write);
                p.completeOut(kPattern);
                return length;
            });
            const auto now = std::chrono::steady_clock::now();
            due = taken ? due + periodNs(taken) : now + std::chrono::microseconds(100);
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
        pod.extendClockOutput(samplesOut_);
    }

    const ImageId id_;
    const bool realTime_;
    // How fast the computer sends (0 = no limit): in real time a write that
    // cannot have arrived by its turn is an underrun.
    const double hostBytesPerSecond_;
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

void replayOutputs(Pod &pod, double atSeconds)
{
    const std::vector<OutputStep> steps = pod.outputs();
    const double delay = steps.empty() ? 0 : atSeconds - static_cast<double>(steps.front().timeNs) * 1e-9;
    for (int line = 0; line < 8; ++line)
        pod.setLine(line, recordedLine(steps, line, delay));
}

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

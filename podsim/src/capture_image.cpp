// The capture images: on the start block they stream samples on 0x86, taken
// from the input sources at 48 MHz / (d + 1) (internal clock) or on the
// chosen CLK edge while TRIG qualifies (external clock images), two bytes per
// sample (logic, analog count) for the mixed-signal image. Real-time pacing
// puts the samples into a small FIFO that only queued reads drain; when it
// overflows the stream breaks and the status byte says so.
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace podsim {
namespace {

using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;

constexpr uint8_t kCommands = 0x01;
constexpr uint8_t kSamples = 0x86;
constexpr double kCpuHz = 48e6;
constexpr double kLongestStepSeconds = 0.05;   // the pacer never makes up for more than this at once
constexpr double kShortReadAfterSeconds = 0.002; // external clock: a pause ends a partly filled read
constexpr double kEdgeSearchSeconds = 0.01;    // as fast as read: how far ahead CLK edges are looked for
constexpr uint8_t kBrokenStream = 0x01;
// Levels at a CLK edge are taken just after it, so a signal that changes on
// that very edge reads its new level whatever the rounding of the edge time.
constexpr double kAfterEdgeSeconds = 1e-10;
// An idle pacer looks again this often even without a request.
constexpr auto kIdleRecheck = std::chrono::seconds(1);

std::atomic<uint64_t> idleSteps{0};

class CaptureImage final : public ImageBehaviour {
public:
    CaptureImage(Pod &pod, const ImageId &id)
        : pod_(pod), mixed_(id.kind == ImageKind::MixedSignal), selector_(mixed_ ? 2 : id.variant),
          model_(captureModel())
    {
    }
    ~CaptureImage() override
    {
        {
            std::lock_guard lock(wakeMutex_);
            quit_ = true;
        }
        wake_.notify_one();
        if (pacer_.joinable())
            pacer_.join();
    }

    bool serves(uint8_t address) const override { return address == kCommands || address == kSamples; }
    // The host still reads the stream: a read of it is queued.
    bool streaming() const override { return streaming_ && pod_.pending(kSamples); }

    void onRequest(Pod &pod, uint8_t address) override
    {
        wakePacer();
        if (address == kCommands) {
            PendingTransfer *t = pod.pending(kCommands);
            const std::vector<uint8_t> block(t->data, t->data + std::min<uint32_t>(t->length, 2));
            pod.completeOut(kCommands);
            if (block.size() == 2)
                command(pod, block[0], block[1]);
        }
        if (streaming_ && model_.pacing == Pacing::AsFastAsRead)
            serveAtOnce(pod);
    }

private:
    bool external() const { return !mixed_ && selector_ != 2; }

    void command(Pod &pod, uint8_t code, uint8_t divisor)
    {
        if (code == 0x00 && divisor == 0x01) {
            // Stop: the pending read ends with what the FIFO holds.
            streaming_ = false;
            if (pod.pending(kSamples)) {
                const size_t n = std::min<size_t>(fifo_.size() - head_, pod.pending(kSamples)->length);
                pod.completeIn(kSamples, {fifo_.data() + head_, n});
            }
            fifo_.clear();
            head_ = 0;
            inRead_ = 0;
            return;
        }
        const bool starts = mixed_ ? code == 7 || code == 5 : code == 0x01;
        if (!starts)
            return;
        channel_ = code == 5 ? 1 : 0;
        period_ = (divisor + 1) / kCpuHz;
        startNs_ = pod.timeNs();
        startSeconds_ = model_.continuousTime ? static_cast<double>(startNs_) * 1e-9 : 0;
        index_ = 0;
        cursor_ = startSeconds_;
        lastSampleAt_ = startSeconds_;
        fifo_.clear();
        head_ = 0;
        inRead_ = 0;
        pod.setStatus(0);
        streaming_ = true;
        broken_ = false;
        if (model_.pacing == Pacing::RealTime && !pacer_.joinable()) {
            started_ = std::chrono::steady_clock::now();
            pacer_ = std::thread([this] { pace(); });
        }
    }

    // ---- sampling ----

    // Logic bytes of samples first .. first + n - 1 of the internal clock.
    // Lines whose edges are known (and pull-ups) are merged into runs of one
    // byte value; any other source is sampled sample by sample.
    void logicAt(int64_t first, size_t n, uint8_t *out) const
    {
        const Inputs &in = pod_.inputs();
        std::array<const EdgeSource *, 8> edges{};
        uint8_t pulledUp = 0, sampled = 0;
        for (int line = 0; line < 8; ++line) {
            const LogicSource *source = in.lines[line].get();
            if (!source)
                pulledUp |= static_cast<uint8_t>(1u << line);
            else if (!(edges[line] = dynamic_cast<const EdgeSource *>(source)))
                sampled |= static_cast<uint8_t>(1u << line);
        }
        for (size_t i = 0; i < n;) {
            const double t = timeOf(first + static_cast<int64_t>(i));
            uint8_t value = pulledUp;
            size_t end = n;
            for (int line = 0; line < 8; ++line) {
                if (!edges[line])
                    continue;
                if (edges[line]->level(t))
                    value |= static_cast<uint8_t>(1u << line);
                const double next =
                    std::ceil((edges[line]->nextEdge(t) - startSeconds_) / period_) - static_cast<double>(first);
                if (next < static_cast<double>(end))
                    end = std::max(i + 1, static_cast<size_t>(next));
            }
            std::fill(out + i, out + end, value);
            i = end;
        }
        for (int line = 0; line < 8; ++line) {
            if (!(sampled >> line & 1))
                continue;
            for (size_t i = 0; i < n; ++i)
                if (in.lines[line]->level(timeOf(first + static_cast<int64_t>(i))))
                    out[i] |= static_cast<uint8_t>(1u << line);
        }
    }

    double timeOf(int64_t sample) const { return startSeconds_ + static_cast<double>(sample) * period_; }

    // Counts of samples first .. first + n - 1 of the analog channel. A source
    // of known slope is read once for each stretch over which its count
    // cannot change.
    void analogAt(int64_t first, size_t n, uint8_t *out) const
    {
        const AnalogSource *source = pod_.inputs().analog[channel_].get();
        const auto *sloped = dynamic_cast<const SlopedSource *>(source);
        const double gain = model_.analogGain[channel_], zero = model_.analogZeroVolts[channel_];
        for (size_t i = 0; i < n;) {
            const double t = timeOf(first + static_cast<int64_t>(i));
            const double volts = source ? source->volts(t) * gain + zero : zero;
            const uint8_t count = analogCount(volts);
            size_t run = 1;
            if (!source) {
                run = n - i;
            } else if (sloped) {
                // Half a count either side of the reading, less how far it lies off centre.
                const double counts = volts / 0.078125 + 128;
                const double margin = (0.5 - std::fabs(counts - std::round(counts))) * 0.078125;
                const double slope = sloped->maxSlope() * std::fabs(gain);
                double steady = slope > 0 ? margin / slope : std::numeric_limits<double>::infinity();
                steady = std::min(steady, sloped->nextJump(t) - t);
                const double samples = std::floor(steady / period_);
                if (samples > 1)
                    run = static_cast<size_t>(std::min(samples, static_cast<double>(n - i)));
            }
            std::fill(out + i, out + i + run, count);
            i += run;
        }
    }

    // Pod time follows the samples taken.
    void advancePod()
    {
        const int64_t reached =
            startNs_ + static_cast<int64_t>(std::llround(static_cast<double>(index_) * period_ * 1e9));
        const int64_t now = pod_.timeNs();
        if (reached > now)
            pod_.advanceTime(reached - now);
    }

    void appendInternal(size_t samples)
    {
        logic_.resize(samples);
        logicAt(index_, samples, logic_.data());
        if (!mixed_) {
            fifo_.insert(fifo_.end(), logic_.begin(), logic_.end());
        } else {
            analog_.resize(samples);
            analogAt(index_, samples, analog_.data());
            const size_t at = fifo_.size();
            fifo_.resize(at + 2 * samples);
            for (size_t i = 0; i < samples; ++i) {
                fifo_[at + 2 * i] = logic_[i];
                fifo_[at + 2 * i + 1] = analog_[i];
            }
        }
        index_ += static_cast<int64_t>(samples);
        advancePod();
    }

    static bool levelOf(const LogicSource *source, double t) { return !source || source->level(t); }

    // The next CLK edge after t, or a time past `until` when none comes by then.
    double nextClockEdge(double t, double until) const
    {
        const LogicSource *clk = pod_.inputs().clk.get();
        if (!clk)
            return until + 1;
        if (auto *edges = dynamic_cast<const EdgeSource *>(clk))
            return edges->nextEdge(t);
        const bool now = clk->level(t);
        for (double s = t + 1 / kCpuHz; s <= until; s += 1 / kCpuHz)
            if (clk->level(s) != now)
                return s;
        return until + 1;
    }

    // External clock: samples on the chosen CLK edge from the cursor up to
    // `until`, at most `limit` of them.
    void appendExternal(double until, size_t limit)
    {
        const Inputs &in = pod_.inputs();
        const bool falling = selector_ == 5 || selector_ == 7 || selector_ == 9;
        const int qualifier = selector_ == 6 || selector_ == 7 ? 1 : selector_ == 8 || selector_ == 9 ? 0 : -1;
        for (size_t taken = 0; taken < limit;) {
            const double edge = nextClockEdge(cursor_, until);
            if (edge > until) {
                cursor_ = until;
                return;
            }
            cursor_ = edge + kAfterEdgeSeconds;
            if (levelOf(in.clk.get(), cursor_) == falling)
                continue;
            if (qualifier >= 0 && levelOf(in.trg.get(), cursor_) != (qualifier == 1))
                continue;
            uint8_t sample = 0;
            for (int line = 0; line < 8; ++line)
                if (levelOf(in.lines[line].get(), cursor_))
                    sample |= static_cast<uint8_t>(1u << line);
            fifo_.push_back(sample);
            lastSampleAt_ = edge;
            ++taken;
        }
    }

    // ---- handing samples to the host ----

    size_t queued() const { return fifo_.size() - head_; }

    void hand(Pod &pod, size_t n)
    {
        pod.completeIn(kSamples, {fifo_.data() + head_, n});
        head_ += n;
        if (head_ > (1u << 20)) {
            fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

    void serveAtOnce(Pod &pod)
    {
        while (streaming_ && pod.pending(kSamples)) {
            const uint32_t room = pod.pending(kSamples)->length;
            if (external()) {
                appendExternal(cursor_ + kEdgeSearchSeconds, room - std::min<size_t>(room, queued()));
                if (queued() == 0)
                    return; // no CLK edges: the read waits
                hand(pod, std::min<size_t>(room, queued()));
            } else {
                const size_t bytesPerSample = mixed_ ? 2 : 1;
                if (queued() < room)
                    appendInternal((room - queued() + bytesPerSample - 1) / bytesPerSample);
                hand(pod, room);
            }
        }
    }

    void pace()
    {
        // The pod's clock does not wait for the host's other work: real-time
        // scheduling when the system grants it, else normal priority.
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_RR) + 10;
        (void)pthread_setschedparam(pthread_self(), SCHED_RR, &param);
        while (!quit_) {
            {
                // Idle, the pacer waits for a request; only a request can
                // give it work again.
                std::unique_lock lock(wakeMutex_);
                while (idle_ && !quit_)
                    wake_.wait_for(lock, kIdleRecheck);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            pod_.withLock([this](Pod &pod) { paceStep(pod); });
        }
    }

    void wakePacer()
    {
        {
            std::lock_guard lock(wakeMutex_);
            idle_ = false;
        }
        wake_.notify_one();
    }

    // Nothing to sample until the host asks for something: no stream, or a
    // broken one that no read drains (its samples would all be lost). The
    // pacer then waits for a request.
    bool idles(Pod &pod)
    {
        if (streaming_ && !(broken_ && !pod.pending(kSamples)))
            return false;
        ++idleSteps;
        std::lock_guard lock(wakeMutex_);
        idle_ = true;
        return true;
    }

    void paceStep(Pod &pod)
    {
        if (idles(pod))
            return;
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        const double step = std::min(now - podSeconds_, kLongestStepSeconds);
        podSeconds_ = now;
        if (step <= 0)
            return;
        // Pod time only runs while the pacer runs: a pause of the simulation
        // (or a jump of a test's clock) is time in which nothing was sampled.
        if (external()) {
            appendExternal(cursor_ + step, SIZE_MAX);
        } else {
            const int64_t due = static_cast<int64_t>((static_cast<double>(index_) * period_ + step) / period_);
            if (due > index_)
                appendInternal(static_cast<size_t>(due - index_));
        }
        // Samples move from the FIFO into the oldest queued read, as fast as
        // the host takes them; a full read (or, with an external clock, one
        // that waits through a pause of CLK) completes.
        const bool ceiling = model_.hostBytesPerSecond > 0;
        if (ceiling)
            budget_ = std::min(budget_ + step * model_.hostBytesPerSecond, 4.0 * (1 << 20));
        while (PendingTransfer *t = pod.pending(kSamples)) {
            size_t can = std::min<size_t>(queued() - inRead_, t->length - inRead_);
            if (ceiling)
                can = std::min<size_t>(can, static_cast<size_t>(budget_));
            inRead_ += can;
            budget_ -= static_cast<double>(can);
            const bool paused = external() && inRead_ > 0 && cursor_ - lastSampleAt_ >= kShortReadAfterSeconds;
            if (inRead_ < t->length && !paused)
                break;
            hand(pod, inRead_);
            inRead_ = 0;
        }
        if (queued() - inRead_ > model_.fifoBytes) {
            // The FIFO overflowed: samples are lost, the status byte tells.
            pod.setStatus(kBrokenStream);
            broken_ = true;
            fifo_.erase(fifo_.begin() + static_cast<std::ptrdiff_t>(head_ + inRead_), fifo_.end());
        }
    }

    void onAbort(Pod &, uint8_t address) override
    {
        if (address == kSamples)
            inRead_ = 0;
    }

    Pod &pod_;
    const bool mixed_;
    const uint8_t selector_;
    const CaptureModel model_;
    bool streaming_ = false;
    bool broken_ = false; // the FIFO overflowed since the start
    int channel_ = 0;
    double period_ = 2 / kCpuHz;
    int64_t startNs_ = 0;       // pod time of the start
    double startSeconds_ = 0;
    int64_t index_ = 0;         // next internal-clock sample
    double cursor_ = 0;         // external clock: pod time searched up to
    double lastSampleAt_ = 0;
    double podSeconds_ = 0;
    double budget_ = 0;         // bytes the host can still take
    size_t inRead_ = 0;         // FIFO bytes already moved into the oldest queued read
    std::vector<uint8_t> fifo_;
    size_t head_ = 0;
    std::vector<uint8_t> logic_;
    std::vector<uint8_t> analog_;
    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> quit_{false};
    std::mutex wakeMutex_; // taken after the pod's lock
    std::condition_variable wake_;
    bool idle_ = false;
    std::thread pacer_;
};

std::unique_ptr<ImageBehaviour> make(Pod &pod, const ImageId &id) { return std::make_unique<CaptureImage>(pod, id); }

const BehaviourRegistration logic{ImageKind::Capture, make};
const BehaviourRegistration mixedSignal{ImageKind::MixedSignal, make};

} // namespace

uint64_t idleCapturePacerSteps() { return idleSteps.load(); }

} // namespace podsim

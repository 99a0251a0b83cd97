#pragma once
// A scripted pod link for the capture control tests: reads complete as fast
// as they are waited for, from a byte source, in the order queued; faults and
// short deliveries on request. Thread-safe: the worker drives the reads while
// the test thread polls and stops.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/capture_link.h"
#include "capture/capture_state.h"

namespace quelb::testing {

class FakeLink final : public CaptureLink, public SampleStream {
public:
    // Byte k of the stream; the default counts mod 251.
    std::function<uint8_t(uint64_t)> source = [](uint64_t k) { return static_cast<uint8_t>(k % 251); };
    // Length of read number r (0-based) when it completes; default: what was asked.
    std::function<uint32_t(uint64_t, uint32_t)> deliver = [](uint64_t, uint32_t asked) { return asked; };

    // Calibration at 96..111: gain 0.078125 V per count, offset 128 counts.
    std::array<uint8_t, 256> eeprom = [] {
        std::array<uint8_t, 256> e{};
        for (uint32_t at : {96u, 100u})
            e[at + 2] = 0x14;
        for (uint32_t at : {104u, 108u})
            e[at + 3] = 0x80;
        return e;
    }();

    // Knobs, also turned while a worker runs.
    std::atomic<bool> ready{true};          // say 0x55 after a download
    std::atomic<bool> imageLoads{true};
    std::atomic<uint8_t> streamStatus{0};   // status byte while streaming
    std::atomic<bool> stall{false};         // reads never complete by themselves
    std::atomic<double> ceilingMsps{1e9};   // faster captures report a broken stream

    void unplug()
    {
        std::lock_guard lock(m_);
        gone_ = true;
        for (auto &s : slots_)
            if (s.state == Pending)
                s = {nullptr, 0, Done, 0};
        cv_.notify_all();
    }

    std::vector<std::vector<uint8_t>> commands() const
    {
        std::lock_guard lock(m_);
        return commands_;
    }
    std::vector<int> images() const
    {
        std::lock_guard lock(m_);
        return images_;
    }
    uint64_t bytesDelivered() const
    {
        std::lock_guard lock(m_);
        return next_;
    }

    // CaptureLink
    bool downloadImage(int image) override
    {
        std::lock_guard lock(m_);
        images_.push_back(image);
        if (gone_ || !imageLoads)
            return false;
        sayReady_ = ready;
        started_ = false;
        return true;
    }
    int readStatus(uint32_t) override
    {
        std::lock_guard lock(m_);
        if (gone_)
            return -1;
        if (sayReady_) {
            sayReady_ = false;
            return 0x55;
        }
        if (!ready)
            return -1;
        const bool tooFast = started_ && 48.0 / (divisor_ + 1) > ceilingMsps;
        return tooFast ? 0x01 : int{streamStatus.load()};
    }
    void sendCommand(const uint8_t *block, uint32_t length, uint32_t) override
    {
        std::lock_guard lock(m_);
        commands_.emplace_back(block, block + length);
        if (length == 2 && (block[0] == 1 || block[0] == 5 || block[0] == 7)) {
            started_ = true;
            divisor_ = block[1];
        }
        // The stop block ends the pending reads short, as the pod does.
        if (length == 2 && block[0] == 0 && block[1] == 1)
            for (auto &s : slots_)
                if (s.state == Pending)
                    s = {nullptr, 0, Done, 0};
        cv_.notify_all();
    }
    void readEeprom(uint32_t address, uint32_t length, uint8_t *buffer) override
    {
        std::lock_guard lock(m_);
        for (uint32_t i = 0; i < length; ++i)
            buffer[i] = address + i < eeprom.size() ? eeprom[address + i] : 0;
    }
    SampleStream *sampleStream() override { return this; }

    // SampleStream
    void abort() override
    {
        std::lock_guard lock(m_);
        for (auto &s : slots_)
            if (s.state == Pending)
                s = {nullptr, 0, Done, 0};
        cv_.notify_all();
    }
    void reset() override {}
    void setTransferSize(uint32_t) override {}
    bool begin(uint32_t slot, uint8_t *buffer, uint32_t length) override
    {
        std::lock_guard lock(m_);
        if (gone_)
            return false;
        slots_[slot] = {buffer, length, Pending, 0};
        return true;
    }
    bool wait(uint32_t slot, uint32_t ms) override
    {
        // A moment of bus time per read, so a real-time worker does not keep
        // its core from the test thread.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        std::unique_lock lock(m_);
        Slot &s = slots_[slot];
        if (s.state == Pending && !stall && !gone_) {
            const uint32_t n = std::min(deliver(reads_++, s.length), s.length);
            for (uint32_t i = 0; i < n; ++i)
                s.buffer[i] = source(next_ + i);
            next_ += n;
            s.state = Done;
            s.delivered = n;
        }
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return s.state != Pending; });
        return s.state == Done;
    }
    uint32_t finish(uint32_t slot) override
    {
        std::lock_guard lock(m_);
        Slot &s = slots_[slot];
        s.state = Idle;
        return s.delivered;
    }

private:
    enum State { Idle, Pending, Done };
    struct Slot {
        uint8_t *buffer = nullptr;
        uint32_t length = 0;
        State state = Idle;
        uint32_t delivered = 0;
    };
    mutable std::mutex m_;
    std::condition_variable cv_;
    Slot slots_[kTransferSlots];
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<int> images_;
    uint64_t next_ = 0;
    uint64_t reads_ = 0;
    bool sayReady_ = false;
    bool started_ = false;
    uint8_t divisor_ = 0;
    bool gone_ = false;
};

} // namespace quelb::testing

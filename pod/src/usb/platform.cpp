/*
 * Implements the platform layer's signalling primitives and the choice of backend. Event and
 * AsyncOp each guard their state with their own mutex. AsyncOp::complete records an outcome once
 * and then sets its event, which waiters and getOverlappedResult then observe. The process-wide
 * backend is built lazily under backendMutex, from QUELBPOD_SIM or else as an EmptyBus, and
 * setBackend can replace it.
 */
#include "platform.h"

#include <chrono>
#include <cstdlib>

#ifndef QUELB_VENDOR_ID
// This value applies only when the build does not define the setting.
#define QUELB_VENDOR_ID 0xFFF0
#endif

namespace quelb::usb {

uint16_t makerVendorId() { return static_cast<uint16_t>(QUELB_VENDOR_ID); }

void Event::set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    signalled_.notify_one();
}

void Event::reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::wait(uint32_t ms)
{
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups, and a set() made before the wait is seen at once.
    if (!signalled_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; }))
        return false;
    // Clearing the flag here makes a successful wait consume the signal, which makes the event
    // auto-reset.
    set_ = false;
    return true;
}

void AsyncOp::complete(uint32_t error, uint32_t bytes)
{
    {
        std::lock_guard lock(mutex_);
        // A repeated completion returns before the event is touched, so each arming signals the
        // event at most once.
        if (done_)
            return;
        done_ = true;
        error_ = error;
        bytes_ = bytes;
    }
    // With no event, completion can only be seen by polling done().
    if (event_)
        event_->set();
}

void AsyncOp::rearm()
{
    std::lock_guard lock(mutex_);
    done_ = false;
    error_ = 0;
    bytes_ = 0;
}

bool AsyncOp::done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

uint32_t AsyncOp::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

uint32_t AsyncOp::bytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

bool getOverlappedResult(const Overlapped &overlapped, uint32_t &bytes, uint32_t &error)
{
    bytes = 0;
    if (!overlapped.op) {
        error = kErrorInvalidParameter;
        return false;
    }
    if (!overlapped.op->done()) {
        error = kErrorIoIncomplete;
        return false;
    }
    bytes = overlapped.op->bytes();
    error = overlapped.op->error();
    return error == kErrorSuccess;
}

namespace {

// No driver, no pod: the bus a program sees without the simulator.
class EmptyBus final : public Backend {
public:
    std::vector<std::string> enumerate() override { return {}; }
    std::shared_ptr<DeviceHandle> open(const std::string &) override { return nullptr; }
};

std::mutex backendMutex;
std::shared_ptr<Backend> current;

std::shared_ptr<Backend> fromEnvironment()
{
    const char *scene = std::getenv("QUELBPOD_SIM");
    // The weak hook's address is null when the simulator is not linked in. An empty variable
    // counts as unset, and a null backend from the hook also falls back to the empty bus.
    if (scene && *scene && makeSimulatedBackend) {
        if (auto simulated = makeSimulatedBackend(scene))
            return simulated;
    }
    return std::make_shared<EmptyBus>();
}

} // namespace

std::shared_ptr<Backend> backend()
{
    std::lock_guard lock(backendMutex);
    // After setBackend(nullptr), the next call rebuilds the backend from the environment.
    if (!current)
        current = fromEnvironment();
    return current;
}

void setBackend(std::shared_ptr<Backend> replacement)
{
    std::lock_guard lock(backendMutex);
    current = std::move(replacement);
}

} // namespace quelb::usb

// A simulated pod: its life on the bus (plug, unplug, connections), its
// inputs and its EEPROM.
#include "podsim/sim.h"
#include "pod_internal.h"

#include "clock.h"
#include "podsim/capture.h"

#include <algorithm>
#include <cstring>

namespace podsim {

using namespace quelb::usb;

namespace {

// Default calibration: gain 0.078125 V per count and offset 128 counts,
// unsigned little-endian with 24 fraction bits.
void preloadEeprom(std::array<uint8_t, kEepromSize> &eeprom, const DeviceSpec &spec)
{
    // Unwritten bytes read 0xFF. The first 8 bytes hold 0xC0, then the vendor, product and pod IDs
    // low byte first, then a zero byte.
    eeprom.fill(0xFF);
    const uint8_t boot[8] = {0xC0,
                             static_cast<uint8_t>(spec.vendorId), static_cast<uint8_t>(spec.vendorId >> 8),
                             static_cast<uint8_t>(spec.productId), static_cast<uint8_t>(spec.productId >> 8),
                             static_cast<uint8_t>(spec.podId), static_cast<uint8_t>(spec.podId >> 8), 0};
    std::memcpy(eeprom.data(), boot, sizeof boot);
    const uint32_t gain = 1310720;    // 0.078125 * 2^24
    const uint32_t offset = 0x80000000; // 128 * 2^24
    // The two gains go at 96 and 100 and the two offsets at 104 and 108, 4 bytes each.
    writeLe32(&eeprom[96], gain);
    writeLe32(&eeprom[100], gain);
    writeLe32(&eeprom[104], offset);
    writeLe32(&eeprom[108], offset);
}

} // namespace

// clockTick_ records the clock when the pod is made, so continuous time starts counting from zero
// here.
Pod::Pod(DeviceSpec spec) : spec_(std::move(spec)), clockTick_(quelb::clock().tickMs())
{
    preloadEeprom(eeprom_, spec_);
}

int64_t Pod::timeNs() const
{
    // The clock is read only in continuous time: a test's clock may be gone
    // once the test has put the system clock back.
    if (!captureModel().continuousTime)
        return timeNs_;
    // The unsigned difference handles wrap-around of the millisecond tick. For example, 0xFFFFFFFE
    // to 0x00000003 gives 5.
    const uint32_t tick = quelb::clock().tickMs();
    // A tick that went back (a test put another clock in) only resynchronises.
    const uint32_t elapsed = tick - clockTick_;
    // A tick that went back makes the difference huge (for example, 1000 to 990 gives 0xFFFFFFF6),
    // so no time is added.
    if (elapsed < 0x80000000u)
        clockNs_ += static_cast<int64_t>(elapsed) * 1000000;
    clockTick_ = tick;
    // The result never goes back, even when advanceTime has moved timeNs_ ahead of the clock.
    timeNs_ = std::max(timeNs_, clockNs_);
    return timeNs_;
}

Pod::~Pod() = default;

void Pod::setI2cSlave(std::shared_ptr<I2cSlave> slave)
{
    std::lock_guard lock(i2cSlaveMutex_);
    i2cSlave_ = std::move(slave);
}

std::shared_ptr<I2cSlave> Pod::i2cSlave() const
{
    std::lock_guard lock(i2cSlaveMutex_);
    return i2cSlave_;
}

std::vector<std::vector<uint8_t>> Pod::spiFramesReceived() const
{
    std::lock_guard lock(mutex_);
    return spiFrames_;
}

std::vector<PwmDuties> Pod::pwmDutiesReceived() const
{
    std::lock_guard lock(mutex_);
    return pwmDuties_;
}

bool Pod::plugged() const
{
    std::lock_guard lock(mutex_);
    return plugged_;
}

void Pod::setLine(int line, std::shared_ptr<LogicSource> source)
{
    std::lock_guard lock(mutex_);
    // at throws std::out_of_range for a line outside the array rather than writing past it.
    inputs_.lines.at(static_cast<size_t>(line)) = std::move(source);
}

void Pod::setAnalog(int channel, std::shared_ptr<AnalogSource> source)
{
    std::lock_guard lock(mutex_);
    inputs_.analog.at(static_cast<size_t>(channel)) = std::move(source);
}

void Pod::setTrg(std::shared_ptr<LogicSource> source)
{
    std::lock_guard lock(mutex_);
    inputs_.trg = std::move(source);
}

void Pod::setClk(std::shared_ptr<LogicSource> source)
{
    std::lock_guard lock(mutex_);
    inputs_.clk = std::move(source);
}

std::vector<uint8_t> Pod::eepromContents() const
{
    std::lock_guard lock(mutex_);
    return {eeprom_.begin(), eeprom_.end()};
}

void Pod::setEepromContents(size_t address, const std::vector<uint8_t> &bytes)
{
    std::lock_guard lock(mutex_);
    // Bytes past the end of the EEPROM are dropped without an error.
    for (size_t i = 0; i < bytes.size() && address + i < eeprom_.size(); ++i)
        eeprom_[address + i] = bytes[i];
}

uint8_t Pod::altSetting() const
{
    std::lock_guard lock(mutex_);
    return altSetting_;
}

uint64_t Pod::connection() const
{
    std::lock_guard lock(mutex_);
    return connection_;
}

// Each connection returns a new number, starting at 1. It resets the alternate setting, RAM, CPU
// hold and loaded image, but keeps the EEPROM.
uint64_t Pod::connect()
{
    std::lock_guard lock(mutex_);
    plugged_ = true;
    altSetting_ = 0;
    ram_.fill(0);
    cpuHeld_ = false;
    image_.reset();
    return ++connection_;
}

void Pod::disconnect()
{
    // Declared before the lock so it is destroyed after mutex_ is released. The old behaviour's
    // destructor therefore runs without the pod lock held.
    std::vector<std::unique_ptr<ImageBehaviour>> retired;
    std::lock_guard lock(mutex_);
    plugged_ = false;
    for (auto &[address, queue] : queues_) {
        for (Transfer &t : queue)
            finish(t, kErrorDeviceNotConnected, 0, kRequestStatusCancelled, 0);
        queue.clear();
    }
    retired.push_back(std::move(behaviour_));
    image_.reset();
}

} // namespace podsim

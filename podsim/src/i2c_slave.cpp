#include "podsim/i2c_slave.h"

#include "podsim/sim.h"

#include <cstdio>

namespace podsim {
namespace {

std::string hex(uint8_t value)
{
    // Three chars hold two upper-case hex digits and the terminating NUL.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

// The address is kept with its read/write bit cleared, the form sclFall compares against. Memory
// past the given bytes reads 0xFF, and bytes beyond 256 are dropped.
I2cSlave::I2cSlave(uint8_t address, const std::vector<uint8_t> &bytes) : address_(address & 0xFE)
{
    memory_.fill(0xFF);
    for (size_t i = 0; i < bytes.size() && i < memory_.size(); ++i)
        memory_[i] = bytes[i];
}

bool I2cSlave::pullsSdaLow() const
{
    std::lock_guard lock(mutex_);
    return pull_;
}

std::vector<std::string> I2cSlave::seen() const
{
    std::lock_guard lock(mutex_);
    return seen_;
}

std::vector<std::string> I2cSlave::busErrors() const
{
    std::lock_guard lock(mutex_);
    return errors_;
}

std::array<uint8_t, 256> I2cSlave::memory() const
{
    std::lock_guard lock(mutex_);
    return memory_;
}

void I2cSlave::step(uint8_t driveMask, uint8_t levels)
{
    std::lock_guard lock(mutex_);
    // A line the master does not drive reads high, as with an open-drain pull-up. Bit 0 is SCL and
    // bit 1 is SDA.
    const bool scl = !(driveMask & 1) || (levels & 1);
    const bool sdaDriven = driveMask & 2, sdaHigh = levels & 2;
    // Bus SDA is low when the master drives it low or the slave pulls it low.
    const auto busSda = [&] { return (!sdaDriven || sdaHigh) && !pull_; };
    if (scl_ && !scl) {
        // SCL first: the SDA change then falls under a low SCL.
        scl_ = false;
        sclFall();
    } else {
        const bool sda = busSda();
        // An SDA change while SCL stays high is a condition: falling SDA is START and rising SDA
        // is STOP. It is checked before the SCL rise so a data bit is not mistaken for one.
        if (scl_ && scl && sda != sda_)
            condition(!sda);
        if (!scl_ && scl)
            sclRise(sda);
        scl_ = scl;
    }
    // Read after sclFall may have changed pull_, so the next step compares against the level the
    // slave now produces.
    sda_ = busSda();
    const bool contention = sdaDriven && sdaHigh && pull_;
    // Logged only when contention begins, not on every step it lasts.
    if (contention && !contention_)
        errors_.push_back("contention: the master drives SDA high while the slave pulls it low");
    contention_ = contention;
}

void I2cSlave::condition(bool start)
{
    const bool slaveDrives = phase_ == Phase::AddressAck || phase_ == Phase::WriteAck || phase_ == Phase::ReadByte;
    // A condition after no bits or one bit of an address or write byte is not reported as an
    // error.
    const bool insideByte = (phase_ == Phase::Address || phase_ == Phase::WriteByte) && bits_ >= 2;
    if (slaveDrives || insideByte)
        errors_.push_back(std::string(start ? "START" : "STOP") + " inside a byte");
    seen_.push_back(start ? "START" : "STOP");
    phase_ = start ? Phase::Address : Phase::Idle;
    bits_ = 0;
    shift_ = 0;
    pull_ = false;
}

void I2cSlave::sclRise(bool sda)
{
    switch (phase_) {
    case Phase::Address:
    case Phase::WriteByte:
        // Bits arrive most significant first. After 8 rises, shift_ holds the byte.
        shift_ = static_cast<uint8_t>(shift_ << 1 | (sda ? 1 : 0));
        ++bits_;
        break;
    case Phase::ReadByte:
        ++bits_;
        break;
    case Phase::ReadAck:
        // The master acknowledges by holding SDA low during the ninth clock.
        masterAcked_ = !sda;
        break;
    default:
        break;
    }
}

// Puts bit 7 - bits_ of the byte at pointer_ on SDA. A 0 bit pulls low and a 1 bit releases the
// line.
void I2cSlave::putReadBit() { pull_ = !(memory_[pointer_] >> (7 - bits_) & 1); }

void I2cSlave::sclFall()
{
    switch (phase_) {
    case Phase::Address:
        if (bits_ < 8)
            break;
        // An address that does not match leaves SDA released (no ACK) and ignores the bus until
        // the next START.
        if ((shift_ & 0xFE) != address_) {
            seen_.push_back("address " + hex(shift_) + " not mine");
            phase_ = Phase::Idle;
            break;
        }
        reading_ = shift_ & 1;
        seen_.push_back("address " + hex(shift_) + (reading_ ? " read" : " write"));
        pointerSet_ = false;
        phase_ = Phase::AddressAck;
        // Pulling low from this falling edge holds SDA through the ninth clock as the ACK.
        pull_ = true;
        break;
    case Phase::AddressAck:
    case Phase::WriteAck:
        pull_ = false;
        bits_ = 0;
        shift_ = 0;
        // After the ACK clock the slave releases SDA. For a read, the first data bit goes out at
        // once so it is stable before the next rise.
        phase_ = reading_ ? Phase::ReadByte : Phase::WriteByte;
        if (reading_)
            putReadBit();
        break;
    case Phase::WriteByte:
        if (bits_ < 8)
            break;
        seen_.push_back("write " + hex(shift_));
        // The first byte after a write address sets the pointer, and later bytes are stored there
        // with the pointer advancing. For example, 0x10 then 0x42 stores memory[0x10] = 0x42 and
        // leaves the pointer at 0x11. A repeated START for a read then starts from that pointer.
        if (pointerSet_)
            memory_[pointer_++] = shift_;
        else
            pointer_ = shift_;
        pointerSet_ = true;
        phase_ = Phase::WriteAck;
        pull_ = true;
        break;
    case Phase::ReadByte:
        if (bits_ < 8) {
            putReadBit();
            break;
        }
        // After the eighth bit the slave releases SDA for the master's acknowledge.
        pull_ = false;
        phase_ = Phase::ReadAck;
        break;
    case Phase::ReadAck:
        seen_.push_back("read " + hex(memory_[pointer_]) + (masterAcked_ ? " ACK" : " NACK"));
        ++pointer_;
        bits_ = 0;
        // An ACK asks for the next byte. A NACK ends the read and the slave stays idle until a
        // condition.
        if (masterAcked_) {
            phase_ = Phase::ReadByte;
            putReadBit();
        } else {
            phase_ = Phase::Idle;
        }
        break;
    case Phase::Idle:
        break;
    }
}

std::shared_ptr<I2cSlave> attachI2cSlave(Pod &pod, uint8_t address, const std::vector<uint8_t> &bytes)
{
    auto slave = std::make_shared<I2cSlave>(address, bytes);
    pod.setI2cSlave(slave);
    std::weak_ptr<I2cSlave> weak = slave;
    pod.setLine(1, logicFunction([weak](double) {
                    const auto s = weak.lock();
                    return !s || !s->pullsSdaLow();
                }));
    return slave;
}

std::shared_ptr<I2cSlave> i2cSlaveOf(const Pod &pod) { return pod.i2cSlave(); }

} // namespace podsim

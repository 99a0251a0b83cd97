#pragma once
// An I2C slave on lines 0 (SCL) and 1 (SDA) of a simulated pod, moved by the
// static-I/O images' output steps: a 256-byte memory whose word pointer is
// set by the first byte written after its address, then counts up with each
// byte written or read (wrapping). Open drain: SDA reads low while the
// master or the slave pulls it low, else the pull-up; the slave never
// stretches the clock. An SCL fall that comes with an SDA change counts as
// SCL first.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace podsim {

class Pod;

class I2cSlave {
public:
    // `address`: the write address (bit 0 is ignored); memory from 0 with
    // `bytes`, 0xFF after them.
    I2cSlave(uint8_t address, const std::vector<uint8_t> &bytes);

    // One output step of the pod: SCL and SDA levels as driven, or released
    // where their bit of `driveMask` is clear.
    void step(uint8_t driveMask, uint8_t levels);
    // The slave holds SDA low.
    bool pullsSdaLow() const;

    // What the slave saw, in order: "START", "STOP", "address A0 write",
    // "address A1 read", "address A4 not mine", "write 05", "read 51 ACK",
    // "read 56 NACK".
    std::vector<std::string> seen() const;
    // Bus errors: a START or STOP inside a byte or while the slave drove SDA
    // (SDA moving under a high SCL outside the conditions), and contention
    // (the master driving SDA high while the slave pulls it low).
    std::vector<std::string> busErrors() const;
    std::array<uint8_t, 256> memory() const;

private:
    enum class Phase { Idle, Address, AddressAck, WriteByte, WriteAck, ReadByte, ReadAck };
    void condition(bool start);
    void sclRise(bool sda);
    void sclFall();
    void putReadBit();

    mutable std::mutex mutex_;
    const uint8_t address_;
    std::array<uint8_t, 256> memory_;
    Phase phase_ = Phase::Idle;
    int bits_ = 0;
    uint8_t shift_ = 0;
    bool reading_ = false;
    bool pointerSet_ = false;
    bool masterAcked_ = false;
    uint8_t pointer_ = 0;
    bool pull_ = false;
    bool scl_ = true, sda_ = true;
    bool contention_ = false;
    std::vector<std::string> seen_, errors_;
};

// Puts a slave on lines 0 and 1 of the pod (replacing an earlier one); line
// 1 reads what the slave leaves on SDA where the master releases it.
std::shared_ptr<I2cSlave> attachI2cSlave(Pod &pod, uint8_t address, const std::vector<uint8_t> &bytes = {});
// The pod's slave, or null.
std::shared_ptr<I2cSlave> i2cSlaveOf(const Pod &pod);

} // namespace podsim

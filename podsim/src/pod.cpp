#include "podsim/sim.h"

#include "descriptors.h"
#include "usb/transfer_header.h"

#include <algorithm>
#include <cstring>

namespace podsim {

using namespace quelb::usb;
using quelb::firmware::ImageId;

namespace {

constexpr uint8_t kStatusEndpoint = 0x81;
constexpr uint8_t kReady = 0x55;
constexpr uint8_t kRamLoadRequest = 0xA0;

bool isTransferCode(uint32_t code)
{
    return code == kControlTransfer || code == kBufferedTransfer || code == kDirectTransfer;
}

// Default calibration: gain 0.078125 V per count and offset 128 counts,
// unsigned little-endian with 24 fraction bits.
void preloadEeprom(std::array<uint8_t, kEepromSize> &eeprom, const DeviceSpec &spec)
{
    eeprom.fill(0xFF);
    const uint8_t boot[8] = {0xC0,
                             static_cast<uint8_t>(spec.vendorId), static_cast<uint8_t>(spec.vendorId >> 8),
                             static_cast<uint8_t>(spec.productId), static_cast<uint8_t>(spec.productId >> 8),
                             static_cast<uint8_t>(spec.podId), static_cast<uint8_t>(spec.podId >> 8), 0};
    std::memcpy(eeprom.data(), boot, sizeof boot);
    const uint32_t gain = 1310720;    // 0.078125 * 2^24
    const uint32_t offset = 0x80000000; // 128 * 2^24
    writeLe32(&eeprom[96], gain);
    writeLe32(&eeprom[100], gain);
    writeLe32(&eeprom[104], offset);
    writeLe32(&eeprom[108], offset);
}

} // namespace

Pod::Pod(DeviceSpec spec) : spec_(std::move(spec)) { preloadEeprom(eeprom_, spec_); }

Pod::~Pod() = default;

bool Pod::plugged() const
{
    std::lock_guard lock(mutex_);
    return plugged_;
}

void Pod::addFault(const Fault &fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
    faultHits_.push_back(0);
}

void Pod::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
    faultHits_.clear();
}

std::vector<LoggedRequest> Pod::requestLog() const
{
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

void Pod::setRequestLogLimit(size_t entries)
{
    std::lock_guard lock(mutex_);
    logLimit_ = entries;
    while (log_.size() > logLimit_)
        log_.pop_front();
}

void Pod::logRequest(LoggedRequest &&entry)
{
    if (logLimit_ == 0)
        return;
    if (log_.size() >= logLimit_)
        log_.pop_front();
    log_.push_back(std::move(entry));
}

void Pod::clearRequestLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

void Pod::setLine(int line, std::shared_ptr<LogicSource> source)
{
    std::lock_guard lock(mutex_);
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

void Pod::wire(int from, int to)
{
    std::lock_guard lock(mutex_);
    wires_.at(static_cast<size_t>(to)) = static_cast<int8_t>(from);
    (void)wires_.at(static_cast<size_t>(from));
}

std::vector<OutputStep> Pod::outputs() const
{
    std::lock_guard lock(mutex_);
    return outputs_;
}

std::vector<uint8_t> Pod::eepromContents() const
{
    std::lock_guard lock(mutex_);
    return {eeprom_.begin(), eeprom_.end()};
}

void Pod::setEepromContents(size_t address, const std::vector<uint8_t> &bytes)
{
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < bytes.size() && address + i < eeprom_.size(); ++i)
        eeprom_[address + i] = bytes[i];
}

bool Pod::cpuHeld() const
{
    std::lock_guard lock(mutex_);
    return cpuHeld_;
}

std::optional<ImageId> Pod::runningImage() const
{
    std::lock_guard lock(mutex_);
    return image_;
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

std::optional<Fault> Pod::matchFault(uint32_t code, int endpoint, int request, int value)
{
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault &f = faults_[i];
        const bool codeMatches = f.code == 0 ? isTransferCode(code) : f.code == code;
        if (!codeMatches || (f.endpoint >= 0 && f.endpoint != endpoint) ||
            (f.request >= 0 && f.request != request) || (f.value >= 0 && f.value != value))
            continue;
        const int hit = faultHits_[i]++;
        if (hit < f.skip || (f.times >= 0 && hit >= f.skip + f.times))
            continue;
        return f;
    }
    return std::nullopt;
}

void Pod::finish(Transfer &t, uint32_t error, uint32_t moved, uint32_t requestStatus, uint32_t usbStatus)
{
    if (t.header)
        TransferHeader::writeStatus(t.header, requestStatus, usbStatus);
    t.op->complete(error, error == kErrorSuccess ? t.bias + moved : 0);
}

void Pod::complete(Transfer &t, uint32_t moved)
{
    uint32_t usbStatus = 0;
    if (t.fault && t.fault->kind == Fault::Kind::Short)
        moved = std::min(moved, t.fault->bytes);
    if (t.fault && t.fault->kind == Fault::Kind::UsbStatus)
        usbStatus = t.fault->usbStatus;
    finish(t, kErrorSuccess, moved, 0, usbStatus);
}

uint32_t Pod::request(uint64_t connection, uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out,
                      uint32_t outLength, const std::shared_ptr<AsyncOp> &op, bool overlapped)
{
    std::vector<std::unique_ptr<ImageBehaviour>> retired;
    std::lock_guard lock(mutex_);
    const uint32_t result = requestLocked(connection, code, in, inLength, out, outLength, op, overlapped);
    retired = std::move(retired_);
    return result;
}

uint32_t Pod::requestLocked(uint64_t connection, uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out,
                            uint32_t outLength, const std::shared_ptr<AsyncOp> &op, bool overlapped)
{
    if (!plugged_ || connection != connection_)
        return kErrorDeviceNotConnected;
    LoggedRequest entry;
    entry.code = code;
    entry.overlapped = overlapped;
    if (!isTransferCode(code)) {
        entry.data.assign(in, in + std::min<size_t>(inLength, kLoggedDataBytes));
        logRequest(std::move(entry));
        return simpleRequest(code, in, inLength, out, outLength, op);
    }
    if (inLength < TransferHeader::kSize)
        return kErrorInvalidParameter;
    const TransferHeader header = TransferHeader::read(in);
    Transfer t;
    t.header = in;
    t.op = op;
    if (code == kDirectTransfer) {
        t.visible = {header.endpointAddress, (header.endpointAddress & 0x80) != 0, out, out ? outLength : 0};
        t.bias = 0;
    } else {
        if (header.dataOffset < TransferHeader::kSize ||
            uint64_t{header.dataOffset} + header.dataLength > inLength || out != in)
            return kErrorInvalidParameter;
        const bool control = code == kControlTransfer;
        const uint8_t endpoint = control ? 0 : header.endpointAddress;
        const bool deviceToHost = control ? (header.requestType & 0x80) != 0 : (endpoint & 0x80) != 0;
        t.visible = {endpoint, deviceToHost, in + header.dataOffset, header.dataLength};
        t.bias = header.dataOffset;
    }
    entry.endpoint = t.visible.endpoint;
    entry.requestType = header.requestType;
    entry.request = header.request;
    entry.value = header.value;
    entry.index = header.index;
    entry.length = header.length;
    entry.timeoutSeconds = header.timeoutSeconds;
    entry.dataLength = t.visible.length;
    if (!t.visible.in && t.visible.data)
        entry.data.assign(t.visible.data, t.visible.data + std::min<size_t>(t.visible.length, kLoggedDataBytes));
    logRequest(std::move(entry));

    const bool control = code == kControlTransfer;
    t.fault = matchFault(code, t.visible.endpoint, control ? header.request : -1, control ? header.value : -1);
    if (t.fault && t.fault->kind == Fault::Kind::Refuse)
        return kErrorGenFailure;
    if (t.fault && t.fault->kind == Fault::Kind::Fail) {
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, 0);
    } else if (t.fault && t.fault->kind == Fault::Kind::Stall) {
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, kUsbStatusStall);
    } else if (t.fault && t.fault->kind == Fault::Kind::Hold) {
        t.held = true;
        queues_[t.visible.endpoint].push_back(std::move(t));
    } else if (control) {
        controlTransfer(t, header);
    } else {
        bulk(std::move(t));
    }
    if (op->done() && spec_.completeAtOnce)
        return op->error();
    return kErrorIoPending;
}

uint32_t Pod::simpleRequest(uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out, uint32_t outLength,
                            const std::shared_ptr<AsyncOp> &op)
{
    const auto fault = matchFault(code, -1, -1, -1);
    if (fault && fault->kind == Fault::Kind::Refuse)
        return kErrorGenFailure;
    auto answer = [&](std::span<const uint8_t> bytes) {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), outLength);
        if (n)
            std::memcpy(out, bytes.data(), n);
        op->complete(kErrorSuccess, n);
    };
    if (fault) {
        op->complete(kErrorGenFailure, 0);
    } else if (code == kGetDriverVersion || code == kGetUsbStackVersion) {
        if (code == kGetDriverVersion && !spec_.driverVersion) {
            op->complete(kErrorGenFailure, 0);
        } else {
            uint8_t bytes[4];
            writeLe32(bytes, code == kGetDriverVersion ? *spec_.driverVersion : 0x00020000);
            answer(bytes);
        }
    } else if (code == kGetAltSetting) {
        answer(std::span<const uint8_t>(&altSetting_, 1));
    } else if (code == kSetAltSetting && inLength >= 1 && in[0] <= 1) {
        if (in[0] != altSetting_) {
            for (auto &[address, queue] : queues_)
                abortPipe(address, kErrorOperationAborted);
            altSetting_ = in[0];
        }
        op->complete(kErrorSuccess, 0);
    } else if (code == kGetDeviceAddress) {
        const uint8_t address = static_cast<uint8_t>(2 + connection_ % 120);
        answer(std::span<const uint8_t>(&address, 1));
    } else if (code == kGetPowerState) {
        answer(std::span<const uint8_t>(&powerState_, 1));
    } else if (code == kSetPowerState && inLength >= 4) {
        powerState_ = static_cast<uint8_t>(readLe32(in));
        op->complete(kErrorSuccess, 0);
    } else if ((code == kResetPipe || code == kAbortPipe) && inLength >= 1) {
        if (code == kAbortPipe)
            abortPipe(in[0], kErrorOperationAborted);
        op->complete(kErrorSuccess, 0);
    } else if ((code == kGetTransferSize || code == kSetTransferSize) && inLength >= 5) {
        uint8_t record[5];
        std::memcpy(record, in, 5);
        if (code == kSetTransferSize)
            transferSizes_[record[0]] = readLe32(record + 1);
        writeLe32(record + 1, transferSizes_[record[0]]);
        answer(record);
    } else if (code == kGetDriverText || code == kGetDriverText2) {
        const std::string text = code == kGetDriverText ? "quelb simulated pod driver" : "simulated bus";
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        answer(bytes);
    } else if (code == kPortRequest1 || code == kPortRequest2) {
        op->complete(kErrorSuccess, 0);
    } else {
        return kErrorInvalidParameter;
    }
    return op->done() && op->error() != kErrorSuccess && spec_.completeAtOnce ? op->error() : kErrorIoPending;
}

void Pod::controlTransfer(Transfer &t, const TransferHeader &header)
{
    const ControlSetup setup{header.requestType, header.request, header.value, header.index, header.length};
    std::span<uint8_t> data(t.visible.data, t.visible.length);
    const int type = (setup.requestType >> 5) & 3;
    uint32_t moved = 0;
    bool served = false;
    if (type == 0) {
        served = standardRequest(setup, data, moved);
    } else if (type == 2 && setup.request == kRamLoadRequest) {
        if (t.visible.in) {
            served = uint64_t{setup.value} + data.size() <= ram_.size();
            if (served)
                std::memcpy(data.data(), ram_.data() + setup.value, data.size());
        } else {
            served = ramWrite(setup.value, data);
        }
        moved = served ? static_cast<uint32_t>(data.size()) : 0;
    } else if (type == 2 && behaviour_ && !cpuHeld_) {
        served = behaviour_->onVendorRequest(*this, setup, data, moved);
        moved = std::min<uint32_t>(moved, static_cast<uint32_t>(data.size()));
    }
    if (served)
        complete(t, moved);
    else
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, kUsbStatusStall);
}

bool Pod::standardRequest(const ControlSetup &setup, std::span<uint8_t> data, uint32_t &moved)
{
    std::vector<uint8_t> answer;
    if (setup.requestType == 0x80 && setup.request == 6) {
        const uint8_t type = static_cast<uint8_t>(setup.value >> 8);
        const uint8_t index = static_cast<uint8_t>(setup.value);
        if (type == 1)
            answer = deviceDescriptorBytes(spec_);
        else if (type == 2 && index == 0)
            answer = configDescriptorBytes(spec_);
        else if (type == 3)
            answer = stringDescriptorBytes(spec_, index);
    } else if (setup.requestType == 0x81 && setup.request == 10) {
        answer = {altSetting_};
    } else if (setup.requestType == 0x80 && setup.request == 0) {
        answer = {0, 0};
    }
    if (answer.empty())
        return false;
    moved = static_cast<uint32_t>(std::min(answer.size(), data.size()));
    std::memcpy(data.data(), answer.data(), moved);
    return true;
}

bool Pod::ramWrite(uint16_t address, std::span<const uint8_t> data)
{
    const uint16_t cpuControl = spec_.olderChip ? kCpuControlOlder : kCpuControlFx2;
    const uint16_t otherChip = spec_.olderChip ? kCpuControlFx2 : kCpuControlOlder;
    if (address == cpuControl) {
        if (data.empty())
            return false;
        if (data[0] & 1)
            holdCpu();
        else if (cpuHeld_)
            runCpu();
        return true;
    }
    if (address == otherChip)
        return true;
    if (uint64_t{address} + data.size() > ram_.size())
        return false;
    std::copy(data.begin(), data.end(), ram_.begin() + address);
    return true;
}

void Pod::holdCpu()
{
    cpuHeld_ = true;
    image_.reset();
    if (behaviour_)
        retired_.push_back(std::move(behaviour_));
}

void Pod::runCpu()
{
    cpuHeld_ = false;
    readySent_ = false;
    status_ = 0;
    image_ = quelb::firmware::identify(std::span<const uint8_t>(ram_.data(), quelb::firmware::kImageSize));
    if (image_)
        behaviour_ = makeBehaviour(*this, *image_);
    for (auto &[address, queue] : queues_)
        service(address);
}

bool Pod::endpointPresent(uint8_t address) const
{
    const auto endpoints = endpointsOf(configDescriptorBytes(spec_), altSetting_);
    return std::find(endpoints.begin(), endpoints.end(), address) != endpoints.end();
}

void Pod::bulk(Transfer &&t)
{
    const uint8_t address = t.visible.endpoint;
    if (!endpointPresent(address)) {
        finish(t, kErrorGenFailure, 0, kRequestStatusFailed, 0);
        return;
    }
    queues_[address].push_back(std::move(t));
    service(address);
}

void Pod::service(uint8_t address)
{
    if (cpuHeld_ || !behaviour_)
        return; // a held or unknown image answers nothing
    auto &queue = queues_[address];
    if (address == kStatusEndpoint) {
        while (pending(address)) {
            const uint8_t status = readySent_ ? status_ : kReady;
            readySent_ = true;
            completeIn(address, std::span<const uint8_t>(&status, 1));
        }
        return;
    }
    if (!behaviour_->serves(address)) {
        while (Transfer *t = servable(address)) {
            finish(*t, kErrorGenFailure, 0, kRequestStatusFailed, kUsbStatusStall);
            retire(address, t);
        }
        return;
    }
    while (pending(address)) {
        const size_t before = queue.size();
        behaviour_->onRequest(*this, address);
        if (queue.size() == before || !behaviour_)
            break;
    }
}

void Pod::abortPipe(uint8_t address, uint32_t error)
{
    auto found = queues_.find(address);
    if (found == queues_.end())
        return;
    for (Transfer &t : found->second)
        finish(t, error, 0, kRequestStatusCancelled, 0);
    found->second.clear();
    if (behaviour_)
        behaviour_->onAbort(*this, address);
}

void Pod::cancel(const std::shared_ptr<AsyncOp> &op)
{
    std::lock_guard lock(mutex_);
    for (auto &[address, queue] : queues_)
        std::erase_if(queue, [&](const Transfer &t) { return t.op == op; });
}

Pod::Transfer *Pod::servable(uint8_t address)
{
    auto found = queues_.find(address);
    if (found == queues_.end())
        return nullptr;
    for (Transfer &t : found->second)
        if (!t.held)
            return &t;
    return nullptr;
}

void Pod::retire(uint8_t address, Transfer *t)
{
    std::erase_if(queues_[address], [t](const Transfer &queued) { return &queued == t; });
}

PendingTransfer *Pod::pending(uint8_t address)
{
    Transfer *t = servable(address);
    return t ? &t->visible : nullptr;
}

void Pod::completeIn(uint8_t address, std::span<const uint8_t> bytes)
{
    Transfer *t = servable(address);
    if (!t)
        return;
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), t->visible.length);
    if (n)
        std::memcpy(t->visible.data, bytes.data(), n);
    complete(*t, n);
    retire(address, t);
}

void Pod::completeOut(uint8_t address)
{
    Transfer *t = servable(address);
    if (!t)
        return;
    complete(*t, t->visible.length);
    retire(address, t);
}

void Pod::setStatus(uint8_t status) { status_ = status; }

void Pod::recordOutput(uint8_t driveMask, uint8_t levels)
{
    driveMask_ = driveMask;
    driveLevels_ = levels;
    outputs_.push_back({timeNs_, driveMask, levels});
}

uint8_t Pod::pinLevels(double seconds) const
{
    uint8_t outside = inputs_.logicByte(seconds);
    for (int to = 0; to < 8; ++to) {
        const int from = wires_[static_cast<size_t>(to)];
        if (from >= 0 && (driveMask_ >> from & 1))
            outside = static_cast<uint8_t>((outside & ~(1 << to)) | ((driveLevels_ >> from & 1) << to));
    }
    return static_cast<uint8_t>((driveLevels_ & driveMask_) | (outside & ~driveMask_));
}

} // namespace podsim

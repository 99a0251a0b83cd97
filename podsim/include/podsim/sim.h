#pragma once
// The simulated pod: a software model of the pod's generic USB driver, its
// USB controller and the firmware images, serving the library as its
// platform backend. Tests build a bus (`Sim`), plug pods into it and install
// it; programs get one from QUELBPOD_SIM (a built-in scene or a scene file).
#include "podsim/behaviour.h"
#include "podsim/signals.h"
#include "usb/platform.h"
#include "usb/transfer_header.h"

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace podsim {

class I2cSlave;

constexpr uint32_t kUsbStatusStall = 0xC0000004;
constexpr uint32_t kRequestStatusFailed = 0xC0000001;
constexpr uint32_t kRequestStatusCancelled = 0xC0000120;
constexpr size_t kEepromSize = 16384;
constexpr size_t kRamSize = 16384;
constexpr uint16_t kCpuControlFx2 = 0xE600;
constexpr uint16_t kCpuControlOlder = 0x7F92;
// The request log keeps the newest entries and the first bytes of each
// transfer's OUT data, so a long run cannot grow it without bound.
constexpr size_t kDefaultRequestLogEntries = 10000;
constexpr size_t kLoggedDataBytes = 4096;
// Output states kept (16 bytes each): the newest, the older ones counted.
constexpr size_t kDefaultOutputSteps = size_t{1} << 20;

struct DeviceSpec {
    uint16_t vendorId = quelb::usb::makerVendorId();
    uint16_t productId = 20;
    uint16_t podId = 1; // bcdDevice
    bool fullSpeed = false;
    bool failsToOpen = false;
    std::optional<uint32_t> driverVersion = 0x01050500; // nullopt: the request fails
    bool olderChip = false;                             // CPU register at 0x7F92
    // Requests complete inside the begin call instead of pending first.
    bool completeAtOnce = false;
    std::vector<uint16_t> languages = {0x0409};
    std::u16string manufacturer = u"quelb";
    std::u16string product = u"measurement pod";
    std::u16string serialNumber;
    // Raw descriptor bytes; empty = the pod's own.
    std::vector<uint8_t> deviceDescriptor;
    std::vector<uint8_t> configDescriptor;
    // Raw string descriptors by index (0 = the language list); replace the above.
    std::map<uint8_t, std::vector<uint8_t>> stringDescriptors;
};

struct Fault {
    enum class Kind {
        Refuse,    // the begin call fails; nothing reaches the pod
        Fail,      // the request completes failed, nothing moved
        Stall,     // completes with USB status stall, nothing moved
        UsbStatus, // carried out, bytes moved, completes with `usbStatus`
        Short,     // carried out, at most `bytes` reported
        Hold,      // stays pending (others overtake it) until aborted, cancelled or unplugged
    };
    Kind kind = Kind::Fail;
    uint32_t code = 0;   // 0 = any transfer request (control, buffered, direct)
    int endpoint = -1;   // endpoint address, 0 = control transfers, -1 = any
    int request = -1;    // control request byte, -1 = any
    int value = -1;      // control value, -1 = any
    int skip = 0;        // matching requests let through first
    int times = 1;       // matching requests hit, -1 = all
    uint32_t usbStatus = kUsbStatusStall;
    uint32_t bytes = 0;
    // Hold only: an abort does not end the request either (a pod that never
    // completes aborted requests); only a cancel or an unplug does.
    bool outlastsAbort = false;
};

struct LoggedRequest {
    uint32_t code = 0;
    bool overlapped = false;
    // Transfer requests: the header's fields.
    uint8_t endpoint = 0;
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    uint32_t timeoutSeconds = 0;
    uint32_t dataLength = 0; // bytes offered (OUT) or room (IN)
    // OUT data of a transfer (its first kLoggedDataBytes), or the input
    // bytes of any other request.
    std::vector<uint8_t> data;
};

// One state put on the lines by the pod.
struct OutputStep {
    int64_t timeNs;
    uint8_t driveMask; // bit set = line driven
    uint8_t levels;
};

// An image download begun (the CPU held) while the running image streamed.
struct DownloadDuringStream {
    int64_t timeNs;
    quelb::firmware::ImageId streaming;
};

// The CLK pin while the pod drives it as the sample clock: rising at
// startNs + k x periodNs and falling half a period later, for k < cycles.
struct ClockRun {
    int64_t startNs;
    double periodNs;
    uint64_t cycles;
};
// The newest runs kept.
constexpr size_t kClockRunsKept = 1000;

// Eight duties the PWM image received (`pwmDutiesReceived`).
struct PwmDuties {
    int64_t timeNs; // pod time at which the duties arrived
    std::array<uint8_t, 8> duties;
};

// A host request waiting on a bulk endpoint, as a behaviour sees it.
struct PendingTransfer {
    uint8_t endpoint;
    bool in;
    uint8_t *data;   // OUT: the bytes sent; IN: where the answer goes
    uint32_t length; // OUT: bytes sent; IN: room
};

class Pod : public std::enable_shared_from_this<Pod> {
public:
    explicit Pod(DeviceSpec spec);
    ~Pod();
    Pod(const Pod &) = delete;
    Pod &operator=(const Pod &) = delete;

    // ---- Test API (each call takes the pod's lock) ----
    const DeviceSpec &spec() const { return spec_; }
    uint16_t id() const { return spec_.podId; }
    uint16_t product() const { return spec_.productId; }
    bool plugged() const;
    void addFault(const Fault &fault);
    void clearFaults();
    std::vector<LoggedRequest> requestLog() const;
    void clearRequestLog();
    void setRequestLogLimit(size_t entries);
    void setLine(int line, std::shared_ptr<LogicSource> source);
    void setAnalog(int channel, std::shared_ptr<AnalogSource> source); // 0 = CH1, 1 = CH2
    void setTrg(std::shared_ptr<LogicSource> source);
    void setClk(std::shared_ptr<LogicSource> source);
    // Wires output line `from` back to input line `to`: while `to` is
    // released and `from` driven, `to` reads the level `from` is driven to.
    void wire(int from, int to);
    // The newest states put on the lines (at most the output limit, oldest
    // first); outputsDropped() counts the older ones no longer kept, so a
    // long looped generation keeps a steady size.
    std::vector<OutputStep> outputs() const;
    uint64_t outputsDropped() const;
    // Every state recorded so far, kept or dropped: cheap to poll.
    uint64_t outputsRecorded() const;
    void setOutputLimit(size_t steps);
    std::vector<ClockRun> clkOutputs() const;
    std::vector<uint8_t> eepromContents() const;
    void setEepromContents(size_t address, const std::vector<uint8_t> &bytes);
    bool cpuHeld() const;
    std::vector<DownloadDuringStream> downloadsDuringStream() const;
    // The image the 8051 runs (none while held or never started).
    std::optional<quelb::firmware::ImageId> runningImage() const;
    uint8_t altSetting() const;
    // The I2C slave on lines 0 and 1 (`attachI2cSlave`), or null. It lives
    // as long as the pod, and no longer.
    void setI2cSlave(std::shared_ptr<I2cSlave> slave);
    std::shared_ptr<I2cSlave> i2cSlave() const;
    // What the SPI and PWM images received (`spiFramesReceived`,
    // `pwmDutiesReceived`): it outlasts the image, and goes with the pod.
    std::vector<std::vector<uint8_t>> spiFramesReceived() const;
    std::vector<PwmDuties> pwmDutiesReceived() const;
    // Runs `fn` under the pod's lock (for behaviours' own threads).
    template <typename Fn> auto withLock(Fn &&fn)
    {
        std::lock_guard lock(mutex_);
        return fn(*this);
    }

    // ---- Behaviour API (call under the pod's lock) ----
    // Oldest pending host request on an endpoint, or null.
    PendingTransfer *pending(uint8_t address);
    void completeIn(uint8_t address, std::span<const uint8_t> bytes);
    void completeOut(uint8_t address);
    void setStatus(uint8_t status); // 0 intact, non-zero after a break
    const Inputs &inputs() const { return inputs_; }
    // Pod time. With continuous time (`CaptureModel`) never behind the
    // library's clock since the pod was made, and ahead of it while an
    // image paces faster than real time.
    int64_t timeNs() const;
    void advanceTime(int64_t ns) { timeNs_ += ns; }
    void recordOutput(uint8_t driveMask, uint8_t levels);
    // A new run of CLK, and how many periods of the newest run went out.
    void startClockOutput(int64_t startNs, double periodNs);
    void extendClockOutput(uint64_t cycles);
    // Level of line n as the pod's pins show it now: the driven level, else
    // the outside source, else the pull-up.
    uint8_t pinLevels(double seconds) const;
    std::array<uint8_t, kEepromSize> &eeprom() { return eeprom_; }
    // Where the SPI and PWM images keep what they received.
    std::vector<std::vector<uint8_t>> &spiFrames() { return spiFrames_; }
    std::vector<PwmDuties> &pwmDuties() { return pwmDuties_; }

    // ---- Driver side (the backend) ----
    uint32_t request(uint64_t connection, uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out,
                     uint32_t outLength, const std::shared_ptr<quelb::usb::AsyncOp> &op, bool overlapped);
    void cancel(const std::shared_ptr<quelb::usb::AsyncOp> &op);
    uint64_t connect();    // plug: a new connection
    void disconnect();     // unplug: every pending and later request fails
    uint64_t connection() const;
    bool opens() const { return !spec_.failsToOpen; }

private:
    struct Transfer {
        PendingTransfer visible;
        uint8_t *header = nullptr;
        uint32_t bias = 0; // bytes the driver adds to the count (header in the same buffer)
        std::shared_ptr<quelb::usb::AsyncOp> op;
        std::optional<Fault> fault;
        bool held = false;
    };

    uint32_t requestLocked(uint64_t connection, uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out,
                           uint32_t outLength, const std::shared_ptr<quelb::usb::AsyncOp> &op, bool overlapped);
    void logRequest(LoggedRequest &&entry);
    uint32_t simpleRequest(uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out, uint32_t outLength,
                           const std::shared_ptr<quelb::usb::AsyncOp> &op);
    std::optional<Fault> matchFault(uint32_t code, int endpoint, int request, int value);
    void finish(Transfer &t, uint32_t error, uint32_t moved, uint32_t requestStatus, uint32_t usbStatus);
    void complete(Transfer &t, uint32_t moved);
    void controlTransfer(Transfer &t, const quelb::usb::TransferHeader &header);
    void bulk(Transfer &&t);
    void service(uint8_t address);
    // First pending transfer that is not held by a fault.
    Transfer *servable(uint8_t address);
    void retire(uint8_t address, Transfer *t);
    void abortPipe(uint8_t address, uint32_t error);
    bool endpointPresent(uint8_t address) const;
    bool standardRequest(const ControlSetup &setup, std::span<uint8_t> data, uint32_t &moved);
    bool ramWrite(uint16_t address, std::span<const uint8_t> data);
    void holdCpu();
    void runCpu();

    const DeviceSpec spec_;
    mutable std::mutex mutex_;
    bool plugged_ = false;
    uint64_t connection_ = 0;
    uint8_t altSetting_ = 0;
    std::map<uint8_t, std::deque<Transfer>> queues_;
    std::vector<Fault> faults_;
    std::vector<int> faultHits_;
    std::deque<LoggedRequest> log_;
    size_t logLimit_ = kDefaultRequestLogEntries;
    Inputs inputs_;
    std::deque<OutputStep> outputs_;
    size_t outputLimit_ = kDefaultOutputSteps;
    uint64_t outputsDropped_ = 0;
    std::deque<ClockRun> clockRuns_;
    uint8_t driveMask_ = 0;
    uint8_t driveLevels_ = 0;
    std::array<int8_t, 8> wires_{-1, -1, -1, -1, -1, -1, -1, -1};
    mutable int64_t timeNs_ = 0;
    mutable int64_t clockNs_ = 0;
    mutable uint32_t clockTick_ = 0;
    std::array<uint8_t, kEepromSize> eeprom_{};
    std::array<uint8_t, kRamSize> ram_{};
    std::vector<std::vector<uint8_t>> spiFrames_;
    std::vector<PwmDuties> pwmDuties_;
    bool cpuHeld_ = false;
    std::vector<DownloadDuringStream> downloadsDuringStream_;
    bool readySent_ = false;
    uint8_t status_ = 0;
    std::optional<quelb::firmware::ImageId> image_;
    std::unique_ptr<ImageBehaviour> behaviour_;
    // Behaviours of images that stopped, destroyed once the lock is released.
    std::vector<std::unique_ptr<ImageBehaviour>> retired_;
    std::map<uint8_t, uint32_t> transferSizes_;
    uint8_t powerState_ = 1;
    // Apart from the pod's lock: the static-I/O images step the slave under it.
    mutable std::mutex i2cSlaveMutex_;
    std::shared_ptr<I2cSlave> i2cSlave_;
};

// The bus: the plugged devices, in plug order, as device interfaces.
class Sim : public quelb::usb::Backend, public std::enable_shared_from_this<Sim> {
public:
    std::shared_ptr<Pod> plug(DeviceSpec spec = {});
    void plug(const std::shared_ptr<Pod> &pod); // again after an unplug
    void unplug(const std::shared_ptr<Pod> &pod);
    std::vector<std::shared_ptr<Pod>> pods() const;
    std::shared_ptr<Pod> pod(uint16_t id) const;
    // Unplugs (plug false) or plugs in again (true) a pod once the steady
    // clock reaches `at`; due changes are made whenever the bus is
    // enumerated or a device opened.
    void schedule(const std::shared_ptr<Pod> &pod, bool plug, std::chrono::steady_clock::time_point at);

    std::vector<std::string> enumerate() override;
    std::shared_ptr<quelb::usb::DeviceHandle> open(const std::string &path) override;

private:
    struct Slot {
        std::string path;
        std::shared_ptr<Pod> pod;
    };
    struct Timed {
        std::chrono::steady_clock::time_point at;
        std::shared_ptr<Pod> pod;
        bool plug;
    };
    void applyDueChanges();

    mutable std::mutex mutex_;
    std::vector<Slot> plugged_;
    unsigned nextPath_ = 0;
    std::vector<Timed> timed_;
};

// Makes `sim` (a fresh empty bus when null) the library's backend.
std::shared_ptr<Sim> install(std::shared_ptr<Sim> sim = nullptr);
// Goes back to the backend chosen by QUELBPOD_SIM.
void uninstall();
// A bus from a built-in scene name or a scene file; null with a message in
// `error` when the scene is unknown or malformed.
std::shared_ptr<Sim> loadScene(const std::string &nameOrPath, std::string *error = nullptr);
// The same from scene text.
std::shared_ptr<Sim> parseScene(const std::string &text, std::string *error = nullptr);

} // namespace podsim

#pragma once
// One opened device interface of the pod class: its cached descriptors, its
// configurations and alternate settings, and the endpoint objects of the
// current alternate setting. Descriptor bytes come from the device and are
// outside input: parsing never reads past what the device returned and never
// loops on a zero length.
#include "usb_endpoint.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelb::usb {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    std::array<uint8_t, 8> data4;
    bool operator==(const Guid &) const = default;
};

// The device-interface class of the pod's driver.
constexpr Guid PodInterfaceGuid{0xAE18AA60, 0x7F6A, 0x11D4, {0x97, 0xDD, 0x00, 0x01, 0x02, 0x29, 0xB9, 0x59}};

// Thrown when the endpoint list has an empty slot before the wanted endpoint.
class EndpointLookupError : public std::runtime_error {
public:
    EndpointLookupError() : std::runtime_error("Failed to find endpoint.") {}
};

class UsbDevice;

// One interface descriptor, that is one alternate setting.
class UsbInterface {
public:
    static constexpr int kSlots = 16;
    static constexpr int kMaxSkippedDescriptors = 11;

    // `bytes` holds `available` bytes starting at the interface descriptor.
    UsbInterface(const uint8_t *bytes, size_t available, const std::shared_ptr<DeviceHandle> &handle);

    // Slot 0 borrows the device's control endpoint; slots 1..15 are owned.
    std::array<UsbEndpoint *, kSlots> endpoints{};
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    uint8_t bInterfaceNumber = 0;
    uint8_t bAlternateSetting = 0;
    uint8_t bNumEndpoints = 0;
    uint8_t bInterfaceClass = 0;
    uint8_t bInterfaceSubClass = 0;
    uint8_t bInterfaceProtocol = 0;
    uint8_t iInterface = 0;
    uint8_t altSettingCount = 0;
    uint16_t consumed = 0;

private:
    std::array<std::unique_ptr<UsbEndpoint>, kSlots> owned_;
};

// One configuration descriptor with its interfaces.
class UsbConfig {
public:
    static constexpr int kMaxInterfaces = 8;

    UsbConfig(const uint8_t *bytes, size_t available, const std::shared_ptr<DeviceHandle> &handle);

    std::array<std::unique_ptr<UsbInterface>, kMaxInterfaces> interfaces;
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    uint16_t wTotalLength = 0;
    uint8_t bNumInterfaces = 0;
    uint8_t bConfigurationValue = 0;
    uint8_t iConfiguration = 0;
    uint8_t bmAttributes = 0;
    uint8_t MaxPower = 0;
    uint8_t interfaceCount = 0;
};

class UsbDevice {
public:
    static constexpr uint32_t kDirectTransferDriverVersion = 0x01050500;
    static constexpr int kMaxConfigs = 2;
    static constexpr size_t kMaxStringChars = 256;

    // Opens device interface 0 of the class (nothing when none is present).
    explicit UsbDevice(const Guid &interfaceClass = PodInterfaceGuid);
    ~UsbDevice();
    UsbDevice(const UsbDevice &) = delete;
    UsbDevice &operator=(const UsbDevice &) = delete;

    uint8_t CountDevices();
    bool Open(uint8_t index);
    void Close();
    bool IsOpen() const { return handle != nullptr; }
    void SelectConfig(uint8_t index);
    uint8_t GetAltSetting();
    bool SetAltSetting(uint8_t setting);
    void UseAltSetting(uint8_t setting);
    uint8_t EndpointCount() const;
    // Address 0 gives the control endpoint; null when nothing matches.
    // Throws EndpointLookupError on an empty slot before a match.
    UsbEndpoint *FindEndpoint(uint8_t address);
    bool IoControl(uint32_t code, uint8_t *buffer, uint32_t size);
    ControlEndpoint *controlEndpoint() { return controlEndpoint_.get(); }

    // Endpoint list of the current alternate setting and its shortcuts.
    UsbEndpoint **endpointList = nullptr;
    UsbEndpoint *isoIn = nullptr;
    UsbEndpoint *isoOut = nullptr;
    UsbEndpoint *bulkIn = nullptr;
    UsbEndpoint *bulkOut = nullptr;
    UsbEndpoint *interruptIn = nullptr;
    UsbEndpoint *interruptOut = nullptr;
    uint16_t languageId = 0;
    uint32_t descriptorRequestStatus = 0;
    uint32_t descriptorUsbStatus = 0;
    uint32_t driverVersion = 0;
    uint32_t usbStackVersion = 0;
    std::string driverText;
    std::string driverText2;
    std::u16string manufacturer;
    std::u16string product;
    std::u16string serialNumber;
    uint16_t bcdUSB = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t deviceAddress = 0;
    uint8_t deviceClass = 0;
    uint8_t deviceSubClass = 0;
    uint8_t deviceProtocol = 0;
    uint8_t maxPacketSize0 = 0;
    uint16_t bcdDevice = 0;
    uint8_t configCount = 0;
    uint8_t configValue = 0;
    uint8_t configAttributes = 0;
    uint8_t configMaxPower = 0;
    uint8_t interfaceCount = 0;
    uint8_t interfaceObjectCount = 0;
    uint8_t interfaceClass = 0;
    uint8_t interfaceSubClass = 0;
    uint8_t interfaceProtocol = 0;
    uint32_t bytesReturned = 0;
    std::array<uint8_t, 18> deviceDescriptor{};
    std::array<std::vector<uint8_t>, kMaxConfigs> configDescriptors;
    std::array<std::unique_ptr<UsbConfig>, kMaxConfigs> configs;
    std::shared_ptr<DeviceHandle> handle;
    std::string devicePath;
    Guid interfaceClassGuid;
    uint8_t deviceCount = 0;
    uint8_t deviceIndex = 0;
    uint8_t configIndex = 0;
    uint8_t interfaceNumber = 0;
    uint8_t interfaceIndex = 0;

private:
    std::vector<std::string> presentPaths();
    // GET_DESCRIPTOR into `data`; returns the bytes the device gave (0 on failure).
    uint32_t readDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t *data, uint16_t length);
    void readDeviceDescriptor();
    void readLanguage();
    std::u16string readString(uint8_t index);
    uint32_t readVersion(uint32_t code);
    std::string readText(uint32_t code);
    void readConfig(uint8_t index);
    UsbInterface *currentInterface() const;
    void BuildEndpointList();

    std::unique_ptr<ControlEndpoint> controlEndpoint_;
};

} // namespace quelb::usb

/*
 * Builds the object model of one pod device from what the driver reports. Open picks a path from
 * the backend's enumeration and opens it. It then reads the device, language, string and config
 * descriptors through control transfers, each framed by a TransferHeader and sent with IoControl.
 * The raw bytes of each config are kept in configDescriptors and parsed into UsbConfig, whose
 * UsbInterface objects own their endpoints in slots 1 and up. Slot 0 receives the device's single
 * control endpoint when an interface becomes current. SelectConfig and the alt-setting methods
 * choose the current interface, then BuildEndpointList refreshes endpointList and the per-type
 * shortcuts that FindEndpoint and callers use.
 */
#include "usb_device.h"

#include "transfer_header.h"

#include <algorithm>
#include <cstring>

namespace quelb::usb {
namespace {

constexpr uint8_t kDeviceDescriptorType = 1;
constexpr uint8_t kConfigDescriptorType = 2;
constexpr uint8_t kStringDescriptorType = 3;
constexpr uint8_t kInterfaceDescriptorType = 4;
constexpr uint8_t kEndpointDescriptorType = 5;
constexpr uint32_t kDescriptorTimeoutSeconds = 5;
constexpr uint16_t kEnglishUs = 0x0409;

// Byte 3 is bmAttributes, matched whole: only the values 0..3 give an endpoint. Any other value,
// such as 0x05, yields null and leaves the slot empty.
std::unique_ptr<UsbEndpoint> makeEndpoint(const uint8_t *d, const std::shared_ptr<DeviceHandle> &handle)
{
    switch (d[3]) {
    case 0: return std::make_unique<ControlEndpoint>(handle, d);
    case 1: return std::make_unique<IsoEndpoint>(handle, d);
    case 2: return std::make_unique<BulkEndpoint>(handle, d);
    case 3: return std::make_unique<InterruptEndpoint>(handle, d);
    default: return nullptr;
    }
}

} // namespace

UsbInterface::UsbInterface(const uint8_t *d, size_t available, const std::shared_ptr<DeviceHandle> &handle)
{
    bLength = d[0];
    bDescriptorType = d[1];
    bInterfaceNumber = d[2];
    bAlternateSetting = d[3];
    // The count is clamped so that slots 1..bNumEndpoints fit in the array, with slot 0 kept for
    // the control endpoint.
    bNumEndpoints = std::min<uint8_t>(d[4], kSlots - 1);
    bInterfaceClass = d[5];
    bInterfaceSubClass = d[6];
    bInterfaceProtocol = d[7];
    iInterface = d[8];
    // `available` counts bytes from d to the end of the config, and parsing resumes right after
    // this interface descriptor.
    size_t pos = bLength;
    int slot = 1;
    int skipped = 0;
    // e counts endpoint descriptors only. Other descriptors in between are stepped over, at most
    // kMaxSkippedDescriptors of them, which bounds the walk.
    for (int e = 0; e < bNumEndpoints;) {
        if (pos + 2 > available)
            break;
        const uint8_t length = d[pos];
        // A length below 2 would never advance pos, and a descriptor running past `available`
        // would read outside the block, so either one ends the parse.
        if (length < 2 || pos + length > available)
            break;
        const uint8_t type = d[pos + 1];
        pos += length;
        if (type != kEndpointDescriptorType) {
            if (++skipped > kMaxSkippedDescriptors)
                break;
            continue;
        }
        // An endpoint descriptor shorter than 7 bytes still uses up a slot and a count, leaving
        // that slot null so that later endpoints keep their slot numbers.
        if (length >= 7) {
            owned_[slot] = makeEndpoint(d + pos - length, handle);
            endpoints[slot] = owned_[slot].get();
        }
        ++slot;
        ++e;
    }
    // consumed tells UsbConfig where to continue; for example, a 9-byte interface followed by two
    // 7-byte endpoints gives 23.
    consumed = static_cast<uint16_t>(pos);
}

UsbConfig::UsbConfig(const uint8_t *d, size_t available, const std::shared_ptr<DeviceHandle> &handle)
{
    bLength = d[0];
    bDescriptorType = d[1];
    wTotalLength = readLe16(d + 2);
    bNumInterfaces = d[4];
    bConfigurationValue = d[5];
    iConfiguration = d[6];
    bmAttributes = d[7];
    MaxPower = d[8];
    // Parsing is bounded both by the bytes actually read and by the declared total.
    const size_t end = std::min<size_t>(available, wTotalLength);
    // Starting at byte 9 or later means a short bLength cannot make the config header be parsed
    // again as a descriptor.
    size_t pos = std::max<size_t>(bLength, 9);
    while (pos + 2 <= end) {
        const uint8_t length = d[pos];
        if (length < 2 || pos + length > end)
            break;
        // Interfaces beyond kMaxInterfaces, and interface descriptors shorter than 9 bytes, are
        // stepped over like any other descriptor.
        if (d[pos + 1] == kInterfaceDescriptorType && length >= 9 && interfaceCount < kMaxInterfaces) {
            auto interface = std::make_unique<UsbInterface>(d + pos, end - pos, handle);
            // Jumping by consumed keeps the endpoints just parsed for this interface from being
            // scanned again.
            pos += std::max<size_t>(interface->consumed, length);
            interfaces[interfaceCount++] = std::move(interface);
        } else {
            pos += length;
        }
    }
    // Each interface counts all entries with its interface number, itself included; for example,
    // numbers {0, 0, 1} give 2, 2 and 1.
    for (int i = 0; i < interfaceCount; ++i) {
        uint8_t same = 0;
        for (int j = 0; j < interfaceCount; ++j)
            same += interfaces[j]->bInterfaceNumber == interfaces[i]->bInterfaceNumber;
        interfaces[i]->altSettingCount = same;
    }
}

UsbDevice::UsbDevice(const Guid &interfaceClass) : interfaceClassGuid(interfaceClass)
{
    // The first device is opened at once and the result is dropped; callers can check handle and
    // deviceCount afterwards.
    Open(0);
}

UsbDevice::~UsbDevice() { Close(); }

std::vector<std::string> UsbDevice::presentPaths()
{
    // Only the pod's interface class lists devices; any other GUID sees an empty bus.
    if (!(interfaceClassGuid == PodInterfaceGuid))
        return {};
    auto paths = backend()->enumerate();
    // The list is capped at 255 so that its size fits the uint8_t deviceCount.
    if (paths.size() > 255)
        paths.resize(255);
    return paths;
}

uint8_t UsbDevice::CountDevices()
{
    deviceCount = static_cast<uint8_t>(presentPaths().size());
    return deviceCount;
}

bool UsbDevice::Open(uint8_t index)
{
    // Close clears deviceCount and the parsed state before the new open sets them again.
    if (handle)
        Close();
    const auto paths = presentPaths();
    deviceCount = static_cast<uint8_t>(paths.size());
    if (paths.empty() || index >= paths.size())
        return false;
    devicePath = paths[index];
    handle = backend()->open(devicePath);
    // When the open fails, handle stays null and deviceIndex is 0.
    if (!handle) {
        deviceIndex = 0;
        return false;
    }
    deviceIndex = index;
    // The order matters. The device descriptor supplies maxPacketSize0, configCount and the string
    // indices at bytes 14..16, and the language must be known before any string is read. An index
    // of 0 yields an empty string.
    readDeviceDescriptor();
    readLanguage();
    const uint8_t iManufacturer = deviceDescriptor[14];
    const uint8_t iProduct = deviceDescriptor[15];
    const uint8_t iSerial = deviceDescriptor[16];
    manufacturer = readString(iManufacturer);
    product = readString(iProduct);
    serialNumber = readString(iSerial);
    uint8_t address = 0;
    // A one-byte buffer serves as both input and output; a failed or empty reply leaves the
    // address at 0.
    deviceAddress = (IoControl(kGetDeviceAddress, &address, 1) && bytesReturned >= 1) ? address : 0;
    driverText = readText(kGetDriverText);
    driverText2 = readText(kGetDriverText2);
    driverVersion = readVersion(kGetDriverVersion);
    usbStackVersion = readVersion(kGetUsbStackVersion);
    for (uint8_t i = 0; i < std::min<int>(configCount, kMaxConfigs); ++i)
        readConfig(i);
    // The control endpoint descriptor is built here: length 7, address 0, attributes 0, with the
    // device's maxPacketSize0. Every interface shares this endpoint through slot 0.
    uint8_t endpoint0[7] = {7, kEndpointDescriptorType, 0, 0, maxPacketSize0, 0, 0};
    controlEndpoint_ = std::make_unique<ControlEndpoint>(handle, endpoint0);
    // Only config 0 is selected. The method returns true only when that config parsed at least one
    // interface, though the handle stays open otherwise.
    if (configs[0] && configs[0]->interfaceCount > 0) {
        SelectConfig(0);
        return true;
    }
    return false;
}

void UsbDevice::Close()
{
    handle.reset();
    deviceDescriptor.fill(0);
    bcdUSB = vendorId = productId = bcdDevice = 0;
    deviceClass = deviceSubClass = deviceProtocol = maxPacketSize0 = 0;
    for (int i = 0; i < kMaxConfigs; ++i) {
        configs[i].reset();
        configDescriptors[i].clear();
    }
    controlEndpoint_.reset();
    // endpointList points into an interface owned by configs, so it is cleared together with them.
    endpointList = nullptr;
    isoIn = isoOut = bulkIn = bulkOut = interruptIn = interruptOut = nullptr;
    // configIndex and interfaceIndex are left unchanged, and currentInterface returns null while
    // configs are empty.
    deviceCount = interfaceCount = interfaceObjectCount = configCount = 0;
}

bool UsbDevice::IoControl(uint32_t code, uint8_t *buffer, uint32_t size)
{
    // bytesReturned is cleared first so that a caller checking it after a failure sees 0.
    bytesReturned = 0;
    if (!handle)
        return false;
    // One buffer carries both the request and the reply, so the driver's answer overwrites the
    // request in place.
    return handle->ioControl(code, buffer, size, buffer, size, bytesReturned) == kErrorSuccess;
}

uint32_t UsbDevice::readDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t *data, uint16_t length)
{
    // The block is the header followed by `length` data bytes; for a device descriptor that is 38
    // + 18 = 56.
    std::vector<uint8_t> block(TransferHeader::kSize + length, 0);
    TransferHeader header;
    header.requestType = 0x80;
    header.request = 6;
    // This is the standard GET_DESCRIPTOR request, with the type in the high byte of wValue and
    // the index in the low byte; for example, config type 2 with index 1 gives 0x0201.
    header.value = static_cast<uint16_t>(type * 256 + index);
    header.index = language;
    header.length = length;
    header.timeoutSeconds = kDescriptorTimeoutSeconds;
    header.dataOffset = TransferHeader::kSize;
    header.dataLength = length;
    header.write(block.data());
    const bool ok = IoControl(kControlTransfer, block.data(), static_cast<uint32_t>(block.size()));
    const TransferHeader answer = TransferHeader::read(block.data());
    // Both statuses are stored even when the transfer fails.
    descriptorRequestStatus = answer.requestStatus;
    descriptorUsbStatus = answer.usbStatus;
    // A reply no longer than the header carries no descriptor bytes.
    if (!ok || answer.requestStatus || answer.usbStatus || bytesReturned <= TransferHeader::kSize)
        return 0;
    // For example, 56 bytes returned with a length of 18 copies 18 bytes.
    const uint32_t moved = std::min<uint32_t>(bytesReturned - TransferHeader::kSize, length);
    std::memcpy(data, block.data() + TransferHeader::kSize, moved);
    return moved;
}

void UsbDevice::readDeviceDescriptor()
{
    std::array<uint8_t, 18> d{};
    // A short device descriptor leaves every field as it was.
    if (readDescriptor(kDeviceDescriptorType, 0, 0, d.data(), 18) != 18)
        return;
    deviceDescriptor = d;
    bcdUSB = readLe16(&d[2]);
    deviceClass = d[4];
    deviceSubClass = d[5];
    deviceProtocol = d[6];
    maxPacketSize0 = d[7];
    vendorId = readLe16(&d[8]);
    productId = readLe16(&d[10]);
    bcdDevice = readLe16(&d[12]);
    configCount = d[17];
}

void UsbDevice::readLanguage()
{
    languageId = 0;
    uint8_t head[2] = {};
    // The descriptor is read twice: byte 0 of a 2-byte read gives its full length, and then the
    // whole descriptor is read. String descriptor 0 lists language ids from byte 2 onward.
    if (readDescriptor(kStringDescriptorType, 0, 0, head, 2) < 2 || head[0] < 2)
        return;
    std::vector<uint8_t> list(head[0]);
    const uint32_t got = readDescriptor(kStringDescriptorType, 0, 0, list.data(), head[0]);
    for (uint32_t pos = 2; pos + 2 <= got; pos += 2) {
        const uint16_t id = readLe16(&list[pos]);
        // The first listed language is the default, and US English wins wherever it appears; for
        // example, {0x0407, 0x0409} gives 0x0409.
        if (pos == 2)
            languageId = id;
        if (id == kEnglishUs)
            languageId = kEnglishUs;
    }
}

std::u16string UsbDevice::readString(uint8_t index)
{
    if (index == 0)
        return {};
    uint8_t head[2] = {};
    // A descriptor length of 2 or less holds no characters.
    if (readDescriptor(kStringDescriptorType, index, languageId, head, 2) < 2 || head[0] <= 2)
        return {};
    std::vector<uint8_t> bytes(head[0]);
    const uint32_t got = readDescriptor(kStringDescriptorType, index, languageId, bytes.data(), head[0]);
    std::u16string text;
    // Characters are read as UTF-16LE code units, capped at kMaxStringChars; an odd trailing byte
    // is ignored.
    for (uint32_t pos = 2; pos + 2 <= got && text.size() < kMaxStringChars; pos += 2)
        text.push_back(static_cast<char16_t>(readLe16(&bytes[pos])));
    return text;
}

uint32_t UsbDevice::readVersion(uint32_t code)
{
    uint8_t bytes[4] = {};
    // A reply shorter than 4 bytes reads as version 0.
    if (!IoControl(code, bytes, 4) || bytesReturned < 4)
        return 0;
    return readLe32(bytes);
}

std::string UsbDevice::readText(uint32_t code)
{
    std::array<uint8_t, 256> bytes{};
    if (!IoControl(code, bytes.data(), static_cast<uint32_t>(bytes.size())))
        return {};
    const size_t got = std::min<size_t>(bytesReturned, bytes.size());
    // The text ends at the first NUL or at the end of the bytes returned, whichever comes first.
    const auto end = std::find(bytes.begin(), bytes.begin() + got, 0);
    return std::string(bytes.begin(), end);
}

void UsbDevice::readConfig(uint8_t index)
{
    uint8_t head[9] = {};
    if (readDescriptor(kConfigDescriptorType, index, 0, head, 9) < 9)
        return;
    // wTotalLength covers the config descriptor and every descriptor that follows it in the block.
    const uint16_t total = readLe16(head + 2);
    if (total < 9)
        return;
    std::vector<uint8_t> block(total);
    const uint32_t got = readDescriptor(kConfigDescriptorType, index, 0, block.data(), total);
    if (got < 9)
        return;
    // Only the bytes actually returned are kept and parsed. The parsed config reads from
    // configDescriptors, which stays inside the device object.
    block.resize(got);
    configDescriptors[index] = std::move(block);
    configs[index] = std::make_unique<UsbConfig>(configDescriptors[index].data(), got, handle);
}

UsbInterface *UsbDevice::currentInterface() const
{
    const UsbConfig *config = configs[configIndex].get();
    // The result is null when the config is absent or interfaceIndex is out of range for it.
    if (!config || interfaceIndex >= config->interfaceCount)
        return nullptr;
    return config->interfaces[interfaceIndex].get();
}

void UsbDevice::SelectConfig(uint8_t index)
{
    if (index >= kMaxConfigs || !configs[index])
        return;
    configIndex = index;
    const UsbConfig &config = *configs[index];
    configValue = config.bConfigurationValue;
    configAttributes = config.bmAttributes;
    configMaxPower = config.MaxPower;
    interfaceCount = config.bNumInterfaces;
    interfaceObjectCount = config.interfaceCount;
    // The first parsed interface's number is what GetAltSetting sends to the driver.
    interfaceNumber = config.interfaceCount ? config.interfaces[0]->bInterfaceNumber : 0;
    // On failure GetAltSetting returns 0xFF, which matches no interface, so interfaceIndex stays
    // as it was and only the endpoint list is rebuilt.
    UseAltSetting(GetAltSetting());
    if (const UsbInterface *current = currentInterface()) {
        interfaceClass = current->bInterfaceClass;
        interfaceSubClass = current->bInterfaceSubClass;
        interfaceProtocol = current->bInterfaceProtocol;
    }
}

uint8_t UsbDevice::GetAltSetting()
{
    // The byte is both input and output: the driver receives the interface number and returns the
    // active setting in its place.
    uint8_t setting = interfaceNumber;
    if (!IoControl(kGetAltSetting, &setting, 1) || bytesReturned < 1)
        return 0xFF;
    return setting;
}

void UsbDevice::UseAltSetting(uint8_t setting)
{
    const UsbConfig *config = configs[configIndex].get();
    if (!config)
        return;
    for (uint8_t i = 0; i < config->interfaceCount; ++i) {
        if (config->interfaces[i]->bAlternateSetting == setting) {
            interfaceIndex = i;
            break;
        }
    }
    BuildEndpointList();
}

bool UsbDevice::SetAltSetting(uint8_t setting)
{
    // When the setting is already active, no request is sent and the interface fields are not
    // refreshed.
    if (GetAltSetting() == setting)
        return true;
    const UsbConfig *config = configs[configIndex].get();
    if (!config)
        return false;
    for (uint8_t i = 0; i < config->interfaceCount; ++i) {
        const UsbInterface &candidate = *config->interfaces[i];
        if (candidate.bAlternateSetting != setting)
            continue;
        // The local selection and endpoint list change even when the driver call fails; the return
        // value reports only the driver's result.
        interfaceIndex = i;
        uint8_t value = setting;
        const bool ok = IoControl(kSetAltSetting, &value, 1);
        interfaceClass = candidate.bInterfaceClass;
        interfaceSubClass = candidate.bInterfaceSubClass;
        interfaceProtocol = candidate.bInterfaceProtocol;
        BuildEndpointList();
        return ok;
    }
    return false;
}

uint8_t UsbDevice::EndpointCount() const
{
    const UsbInterface *current = handle ? currentInterface() : nullptr;
    // The count adds one for the control endpoint in slot 0.
    return current ? static_cast<uint8_t>(current->bNumEndpoints + 1) : 0;
}

void UsbDevice::BuildEndpointList()
{
    UsbInterface *current = currentInterface();
    if (!current)
        return;
    current->endpoints[0] = controlEndpoint_.get();
    endpointList = current->endpoints.data();
    isoIn = isoOut = bulkIn = bulkOut = interruptIn = interruptOut = nullptr;
    // Endpoints use direct transfers only when the driver is at least
    // kDirectTransferDriverVersion.
    const bool direct = driverVersion >= kDirectTransferDriverVersion;
    for (int slot = 1; slot < EndpointCount(); ++slot) {
        UsbEndpoint *endpoint = endpointList[slot];
        if (!endpoint)
            continue;
        endpoint->directTransfer = direct ? 1 : 0;
        // Bit 7 of the endpoint address marks an IN endpoint.
        const bool in = endpoint->bEndpointAddress & 0x80;
        UsbEndpoint **shortcut = nullptr;
        switch (endpoint->bmAttributes) {
        case 1: shortcut = in ? &isoIn : &isoOut; break;
        case 2: shortcut = in ? &bulkIn : &bulkOut; break;
        case 3: shortcut = in ? &interruptIn : &interruptOut; break;
        default: break;
        }
        // For each type and direction, the first endpoint found becomes the shortcut.
        if (shortcut && !*shortcut)
            *shortcut = endpoint;
    }
}

UsbEndpoint *UsbDevice::FindEndpoint(uint8_t address)
{
    // Address 0 returns the control endpoint, which is null after Close.
    if (address == 0)
        return controlEndpoint_.get();
    const uint8_t count = EndpointCount();
    if (count == 0 || !endpointList)
        return nullptr;
    for (int slot = 0; slot < count; ++slot) {
        UsbEndpoint *endpoint = endpointList[slot];
        // An empty slot below the count raises EndpointLookupError instead of being skipped.
        if (!endpoint)
            throw EndpointLookupError();
        if (endpoint->bEndpointAddress == address)
            return endpoint;
    }
    return nullptr;
}

} // namespace quelb::usb

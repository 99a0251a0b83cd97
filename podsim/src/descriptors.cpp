/*
 * Builds the USB descriptors the simulated pod reports, and reads endpoint addresses back out of a
 * configuration descriptor. Any descriptor bytes given in the DeviceSpec are returned unchanged;
 * otherwise each builder assembles a standard descriptor from the spec's fields. endpointsOf walks
 * the returned configuration bytes descriptor by descriptor and can parse either the built layout
 * or an override.
 */
#include "descriptors.h"

namespace podsim {
namespace {

// Alternate setting 1: commands, status, output data, input data, and the
// extra pair the bench tools' images may use.
constexpr uint8_t kBulkEndpoints[] = {0x01, 0x81, 0x02, 0x04, 0x86, 0x88};

// Writes v low byte first, the byte order of every multi-byte descriptor field.
void push16(std::vector<uint8_t> &bytes, uint16_t v)
{
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
}

} // namespace

std::vector<uint8_t> deviceDescriptorBytes(const DeviceSpec &spec)
{
    if (!spec.deviceDescriptor.empty())
        return spec.deviceDescriptor;
    // Built layout: length 18 and type 1, then the USB version, 1.1 for full speed and 2.0
    // otherwise.
    std::vector<uint8_t> d = {18, 1};
    push16(d, spec.fullSpeed ? 0x0110 : 0x0200);
    d.insert(d.end(), {0xFF, 0xFF, 0xFF, 64});
    push16(d, spec.vendorId);
    push16(d, spec.productId);
    push16(d, spec.podId);
    // Manufacturer and product are always string indices 1 and 2. The serial number gets index 3
    // only when it is non-empty and 0 (none) otherwise, followed by one configuration.
    d.insert(d.end(), {1, 2, static_cast<uint8_t>(spec.serialNumber.empty() ? 0 : 3), 1});
    return d;
}

std::vector<uint8_t> configDescriptorBytes(const DeviceSpec &spec)
{
    if (!spec.configDescriptor.empty())
        return spec.configDescriptor;
    const uint16_t packet = spec.fullSpeed ? 64 : 512;
    // Bytes 2-3 (total length) start at zero and are patched at the end. 0x80 and 50 declare bus
    // power and 100 mA, in the 2 mA units of the field.
    std::vector<uint8_t> d = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
    d.insert(d.end(), {9, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
    // Interface 0 has alternate setting 0 with no endpoints and alternate setting 1 with every
    // bulk endpoint, each 7 bytes with the bulk attribute 2.
    d.insert(d.end(), {9, 4, 0, 1, static_cast<uint8_t>(std::size(kBulkEndpoints)), 0xFF, 0xFF, 0xFF, 0});
    for (uint8_t address : kBulkEndpoints) {
        d.insert(d.end(), {7, 5, address, 2});
        push16(d, packet);
        d.push_back(0);
    }
    // With six endpoints the total is 9 + 9 + 9 + 6 * 7 = 69, so byte 3 stays 0.
    d[2] = static_cast<uint8_t>(d.size());
    d[3] = static_cast<uint8_t>(d.size() >> 8);
    return d;
}

std::vector<uint8_t> stringDescriptorBytes(const DeviceSpec &spec, uint8_t index)
{
    if (auto found = spec.stringDescriptors.find(index); found != spec.stringDescriptors.end())
        return found->second;
    // The length byte is filled in once the payload is known. For example, product text "AB" gives
    // 2 + 2 * 2 = 6.
    std::vector<uint8_t> d = {0, 3};
    if (index == 0) {
        for (uint16_t language : spec.languages)
            push16(d, language);
    } else {
        const std::u16string *text = index == 1   ? &spec.manufacturer
                                     : index == 2 ? &spec.product
                                     : index == 3 ? &spec.serialNumber
                                                  : nullptr;
        // Indices above 3 and empty texts give an empty vector, which standardRequest answers with
        // a stall.
        if (!text || text->empty())
            return {};
        for (char16_t c : *text)
            push16(d, static_cast<uint16_t>(c));
    }
    d[0] = static_cast<uint8_t>(d.size());
    return d;
}

std::vector<uint8_t> endpointsOf(const std::vector<uint8_t> &config, uint8_t altSetting)
{
    std::vector<uint8_t> endpoints;
    bool inSetting = false;
    // Starts after the configuration header by skipping its own length byte. A length under 2
    // stops the walk, so it cannot loop forever on a zero length.
    size_t pos = config.empty() ? 0 : config[0];
    while (pos + 2 <= config.size()) {
        const uint8_t length = config[pos];
        if (length < 2 || pos + length > config.size())
            break;
        const uint8_t type = config[pos + 1];
        // An interface descriptor decides whether the endpoints after it count, by its alternate
        // setting at offset 3. The interface number is not checked.
        if (type == 4 && length >= 4)
            inSetting = config[pos + 3] == altSetting;
        else if (type == 5 && length >= 3 && inSetting)
            endpoints.push_back(config[pos + 2]);
        pos += length;
    }
    return endpoints;
}

} // namespace podsim

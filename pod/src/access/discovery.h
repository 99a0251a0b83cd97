#pragma once
// Listing pods, opening one as the current pod, the pod table and the log.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

namespace quelb {

namespace usb {
class UsbDevice;
}

// The product ids (pod models) a call accepts.
class ProductSet {
public:
    constexpr ProductSet(std::initializer_list<uint16_t> products)
    {
        for (uint16_t p : products)
            if (p < 32)
                mask_ |= 1u << p;
    }
    constexpr bool accepts(uint16_t product) const { return product < 32 && (mask_ >> product) & 1; }

private:
    uint32_t mask_ = 0;
};

inline constexpr ProductSet kAllModels{18, 19, 20};
inline constexpr ProductSet kModel18{18};
inline constexpr ProductSet kModels18And19{18, 19};
inline constexpr ProductSet kModels19And20{19, 20};
inline constexpr ProductSet kModel20{20};

// Ids of the pods of the accepted products, in device-interface order; writes
// at most ids.size() of them and returns how many it wrote.
int32_t enumeratePods(std::span<uint32_t> ids, ProductSet accepted);
// Present device interfaces of the driver's class.
int32_t countDeviceInterfaces();
// Makes a device object current (a new one, or the current one when
// `reuseCurrent` and there is one) and opens the pod `podId` on it.
bool openPod(uint32_t podId, ProductSet accepted, bool reuseCurrent);
// Opens, switches to the streaming alternate setting, clears the transfer buffers.
bool initializePod(uint32_t podId, ProductSet accepted, bool reuseCurrent, bool log);
int32_t initializeTablePod(uint32_t podId);
void closePod();
// The pod's image is about to change: its pod-table entries no longer know
// what it runs.
void forgetTableImage(const std::shared_ptr<usb::UsbDevice> &pod);
// Writes "logdll.txt" when "logit.txt" is in the current directory.
void logInit();

} // namespace quelb

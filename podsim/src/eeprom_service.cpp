// The EEPROM service image: request 0xA2 reads or writes the pod's EEPROM at
// the address in the request's value. It has no bulk endpoints.
#include "podsim/sim.h"

#include <algorithm>

namespace podsim {
namespace {

constexpr uint8_t kEepromRequest = 0xA2;

class EepromService final : public ImageBehaviour {
public:
    bool serves(uint8_t) const override { return false; }
    void onRequest(Pod &, uint8_t) override {}

    bool onVendorRequest(Pod &pod, const ControlSetup &setup, std::span<uint8_t> data, uint32_t &moved) override
    {
        auto &eeprom = pod.eeprom();
        if (setup.request != kEepromRequest || size_t{setup.value} + data.size() > eeprom.size())
            return false;
        if (setup.requestType & 0x80)
            std::copy_n(eeprom.begin() + setup.value, data.size(), data.begin());
        else
            std::copy(data.begin(), data.end(), eeprom.begin() + setup.value);
        moved = static_cast<uint32_t>(data.size());
        return true;
    }
};

const BehaviourRegistration registration{
    quelb::firmware::ImageKind::EepromService,
    [](Pod &, const quelb::firmware::ImageId &) { return std::make_unique<EepromService>(); }};

} // namespace
} // namespace podsim

#pragma once
// Extension point of the simulated pod: one behaviour per downloaded image
// kind. When the 8051 is let run, the pod reads the identification block of
// its RAM and asks the registry for a behaviour of that kind; none means a
// silent pod. A behaviour answers the host's bulk requests on the endpoints
// it serves and, optionally, vendor requests on endpoint 0. The status byte
// on 0x81 is the pod's own (`Pod::setStatus`).
//
// Every call below runs under the pod's lock. A behaviour that produces data
// on a thread of its own takes that lock with `Pod::withLock`; its destructor
// runs without the lock, so it stops and joins its thread there.
#include "quelbfirmware/image_format.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace podsim {

class Pod;

// Setup of a control request on endpoint 0.
struct ControlSetup {
    uint8_t requestType;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

class ImageBehaviour {
public:
    virtual ~ImageBehaviour() = default;
    // Bulk endpoint addresses this image answers (besides 0x81). Requests on
    // any other endpoint of the alternate setting stall.
    virtual bool serves(uint8_t address) const = 0;
    // A host request is pending on a served endpoint: complete it now
    // (`Pod::completeIn`, `Pod::completeOut`) or leave it pending.
    virtual void onRequest(Pod &pod, uint8_t address) = 0;
    // A vendor request other than 0xA0; `data` holds the OUT bytes or room
    // for the IN bytes. Set `moved` and return true to serve it; false stalls.
    virtual bool onVendorRequest(Pod &, const ControlSetup &, std::span<uint8_t>, uint32_t &) { return false; }
    // The host aborted the endpoint's pending requests.
    virtual void onAbort(Pod &, uint8_t) {}
    // A sample stream to the host is running.
    virtual bool streaming() const { return false; }
};

using BehaviourFactory =
    std::function<std::unique_ptr<ImageBehaviour>(Pod &pod, const quelb::firmware::ImageId &id)>;

// Registers the behaviour of an image kind (one per kind; a later call
// replaces the earlier one).
void registerBehaviour(quelb::firmware::ImageKind kind, BehaviourFactory factory);
std::unique_ptr<ImageBehaviour> makeBehaviour(Pod &pod, const quelb::firmware::ImageId &id);

// Registers at static initialisation: `const BehaviourRegistration r{kind, factory};`
struct BehaviourRegistration {
    BehaviourRegistration(quelb::firmware::ImageKind kind, BehaviourFactory factory)
    {
        registerBehaviour(kind, std::move(factory));
    }
};

} // namespace podsim

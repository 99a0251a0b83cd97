/*
 * Simulates the USB backend with a list of plugged pods, each given a path "sim:N" from a counter
 * that only grows. Plug and unplug changes can be scheduled for a time; they are applied at the
 * start of each enumerate or open call. open hands out a handle that forwards each I/O control
 * request to the pod, along with the pod's connection number read at open time. mutex_ guards the
 * pod list and the schedule. makeSimulatedBackend builds such a backend from a scene.
 */
#include "podsim/generator.h"
#include "podsim/sim.h"

#include <algorithm>
#include <cstdio>

namespace podsim {

using namespace quelb::usb;

namespace {

// One opened device interface; dead once its pod was unplugged.
class SimHandle final : public DeviceHandle {
public:
    // The pod is held shared, so the handle stays valid after an unplug; the connection captured
    // at open goes with every request.
    SimHandle(std::shared_ptr<Pod> pod, uint64_t connection) : pod_(std::move(pod)), connection_(connection) {}

    uint32_t ioControl(uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out, uint32_t outLength,
                       uint32_t &bytesReturned) override
    {
        bytesReturned = 0;
        // The operation is made for this one call only; the final false argument passed to request
        // marks the request as not overlapped.
        auto op = std::make_shared<AsyncOp>(nullptr);
        const uint32_t begun = pod_->request(connection_, code, in, inLength, out, outLength, op, false);
        // Any result other than success or pending is passed back unchanged, with bytesReturned
        // still 0.
        if (begun != kErrorSuccess && begun != kErrorIoPending)
            return begun;
        if (!op->done()) {
            // A synchronous request cannot wait for the pod: it fails.
            pod_->cancel(op);
            return kErrorGenFailure;
        }
        // Once done, the operation carries the byte count and the error code that the pod set.
        bytesReturned = op->bytes();
        return op->error();
    }

    uint32_t ioControlOverlapped(uint32_t code, uint8_t *in, uint32_t inLength, uint8_t *out,
                                 uint32_t outLength, const std::shared_ptr<AsyncOp> &op) override
    {
        // The pod's immediate result is returned as is; completion is reported through op.
        return pod_->request(connection_, code, in, inLength, out, outLength, op, true);
    }

    void cancel(const std::shared_ptr<AsyncOp> &op) override { pod_->cancel(op); }

private:
    std::shared_ptr<Pod> pod_;
    uint64_t connection_;
};

} // namespace

std::shared_ptr<Pod> Sim::plug(DeviceSpec spec)
{
    auto pod = std::make_shared<Pod>(std::move(spec));
    plug(pod);
    return pod;
}

// Plugging a pod that is already in the list does nothing. Paths are never reused: a pod plugged
// as sim:0, then unplugged and plugged again, comes back as sim:1.
void Sim::plug(const std::shared_ptr<Pod> &pod)
{
    std::lock_guard lock(mutex_);
    if (std::any_of(plugged_.begin(), plugged_.end(), [&](const Slot &s) { return s.pod == pod; }))
        return;
    pod->connect();
    plugged_.push_back({"sim:" + std::to_string(nextPath_++), pod});
}

void Sim::unplug(const std::shared_ptr<Pod> &pod)
{
    {
        std::lock_guard lock(mutex_);
        std::erase_if(plugged_, [&](const Slot &s) { return s.pod == pod; });
    }
    // disconnect runs outside the lock, and it runs even for a pod that was not in the list.
    pod->disconnect();
}

std::vector<std::shared_ptr<Pod>> Sim::pods() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Pod>> result;
    for (const Slot &s : plugged_)
        result.push_back(s.pod);
    return result;
}

std::shared_ptr<Pod> Sim::pod(uint16_t id) const
{
    std::lock_guard lock(mutex_);
    // Returns the first listed pod with that id, or null if there is none.
    for (const Slot &s : plugged_)
        if (s.pod->id() == id)
            return s.pod;
    return nullptr;
}

void Sim::schedule(const std::shared_ptr<Pod> &pod, bool plugIn, std::chrono::steady_clock::time_point at)
{
    std::lock_guard lock(mutex_);
    timed_.push_back({at, pod, plugIn});
    // stable_sort keeps the order of entries with equal times, so a plug and an unplug scheduled
    // for the same instant apply in the order they were scheduled.
    std::stable_sort(timed_.begin(), timed_.end(), [](const Timed &a, const Timed &b) { return a.at < b.at; });
}

void Sim::applyDueChanges()
{
    std::vector<Timed> due;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // timed_ is kept sorted, so the due entries form a prefix; an entry whose time equals now
        // counts as due.
        const auto end = std::find_if(timed_.begin(), timed_.end(), [now](const Timed &t) { return t.at > now; });
        due.assign(timed_.begin(), end);
        timed_.erase(timed_.begin(), end);
    }
    // The lock is released before this loop because plug and unplug take mutex_ themselves.
    for (const Timed &t : due) {
        if (t.plug)
            plug(t.pod);
        else
            unplug(t.pod);
    }
}

std::vector<std::string> Sim::enumerate()
{
    applyDueChanges();
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const Slot &s : plugged_)
        if (s.pod->spec().vendorId == makerVendorId())
            paths.push_back(s.path);
    return paths;
}

std::shared_ptr<DeviceHandle> Sim::open(const std::string &path)
{
    applyDueChanges();
    std::lock_guard lock(mutex_);
    for (const Slot &s : plugged_)
        if (s.path == path)
            return s.pod->opens() ? std::make_shared<SimHandle>(s.pod, s.pod->connection()) : nullptr;
    return nullptr;
}

std::shared_ptr<Sim> install(std::shared_ptr<Sim> sim)
{
    // With no Sim given, a fresh empty one is installed.
    if (!sim)
        sim = std::make_shared<Sim>();
    setBackend(sim);
    return sim;
}

void uninstall() { setBackend(nullptr); }

} // namespace podsim

namespace quelb::usb {

std::shared_ptr<Backend> makeSimulatedBackend(const std::string &scene)
{
    std::string error;
    auto sim = podsim::loadScene(scene, &error);
    // On a scene error the message goes to stderr and null is returned, so no backend is made.
    if (!sim)
        std::fprintf(stderr, "QUELBPOD_SIM: %s\n", error.c_str());
    else
        podsim::setGeneratorRealTime(true); // a program plays its waveforms as a pod would
    return sim;
}

} // namespace quelb::usb

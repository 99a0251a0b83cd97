// Faults injected on request, and the log of every driver request.
#include "podsim/sim.h"
#include "pod_internal.h"

namespace podsim {

using namespace quelb::usb;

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

// Returns the first fault whose filters all match. Code 0 matches any transfer code, and a
// negative endpoint, request or value matches anything. Every match counts a hit for that fault,
// even when it then does not fire. So skip ignores the first matches, and times (negative means
// unlimited) limits how many fire after that. Example: skip 1, times 2 fires on the second and
// third matches only.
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

std::vector<LoggedRequest> Pod::requestLog() const
{
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

void Pod::setRequestLogLimit(size_t entries)
{
    std::lock_guard lock(mutex_);
    logLimit_ = entries;
    // Lowering the limit drops the oldest entries at once.
    while (log_.size() > logLimit_)
        log_.pop_front();
}

// Takes no lock; requestLocked calls it with mutex_ held. A limit of 0 logs nothing, and a full
// log drops its oldest entry.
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

} // namespace podsim

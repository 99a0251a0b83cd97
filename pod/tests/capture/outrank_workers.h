#pragma once
// A worker streaming to or from a simulated pod that takes data as fast as
// it comes never blocks. Where the system grants the workers real-time
// priority, two such tests side by side on two cores would leave the tests'
// own threads almost no time; the thread holding this outranks the workers
// (when the system allows it) until it goes.
#include <pthread.h>
#include <sched.h>

namespace quelb::testing {

class OutrankWorkers {
public:
    OutrankWorkers()
    {
        if (pthread_getschedparam(pthread_self(), &policy_, &param_) != 0)
            return;
        sched_param above{};
        above.sched_priority = sched_get_priority_min(SCHED_RR) + 20;
        raised_ = pthread_setschedparam(pthread_self(), SCHED_RR, &above) == 0;
    }
    ~OutrankWorkers()
    {
        if (raised_)
            pthread_setschedparam(pthread_self(), policy_, &param_);
    }
    OutrankWorkers(const OutrankWorkers &) = delete;
    OutrankWorkers &operator=(const OutrankWorkers &) = delete;

private:
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    bool raised_ = false;
};

} // namespace quelb::testing

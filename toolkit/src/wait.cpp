#include "wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace quelb::toolkit {

namespace {
bool longOperationRunning = false;
constexpr int kSliceMs = 50;
} // namespace

void yieldOnce()
{
    QCoreApplication::processEvents();
}

void yieldBriefly()
{
    QEventLoop loop;
    QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void waitMs(int ms, const std::function<uint32_t()> &tick)
{
    if (ms <= 0)
        return;
    const uint32_t start = tick();
    for (uint32_t elapsed = 0; elapsed < static_cast<uint32_t>(ms); elapsed = tick() - start) {
        // Sleep in the event loop instead of spinning on the tick, in slices,
        // so a tick that runs ahead of real time (tests) ends the wait early.
        QEventLoop loop;
        const int slice = std::min(static_cast<int>(ms - elapsed), kSliceMs);
        QTimer::singleShot(slice, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool waitUntil(const std::function<bool()> &done, int limitMs, const std::function<uint32_t()> &tick)
{
    const uint32_t start = tick();
    while (!done()) {
        if (limitMs >= 0 && tick() - start >= static_cast<uint32_t>(limitMs))
            return done();
        yieldBriefly();
    }
    return true;
}

LongOperation::LongOperation() : started_(!longOperationRunning)
{
    longOperationRunning = true;
}

LongOperation::~LongOperation()
{
    if (started_)
        longOperationRunning = false;
}

bool LongOperation::running()
{
    return longOperationRunning;
}

} // namespace quelb::toolkit

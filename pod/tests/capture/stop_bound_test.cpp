// The stop path on a pod that never completes aborted requests, on workers
// that will not stop, and on workers that fail: every stop returns within
// its bound, nothing a running worker writes into is freed or handed on,
// and the next activity on a healthy pod works.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "buffers.h"
#include "capture/capture_control.h"
#include "fake_link.h"
#include "fast_clock.h"
#include "fast_sim_fixture.h"

namespace quelb {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t B = kBlockBytes;
// The bound, plus room for a loaded machine to schedule the threads.
constexpr auto kStopWithin = std::chrono::milliseconds(kStopBoundMs + 4000);

template <class Condition>
bool eventually(Condition condition, int ms = 20000)
{
    for (int i = 0; i < ms && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

bool workerEnded() { return state().capture.threadFinished.load() == 1; }

// Every later transfer on the endpoint stays pending through aborts; only
// a cancel or an unplug ends it.
podsim::Fault holdThroughAborts(uint8_t endpoint)
{
    podsim::Fault hold;
    hold.kind = podsim::Fault::Kind::Hold;
    hold.endpoint = endpoint;
    hold.times = -1;
    hold.outlastsAbort = true;
    return hold;
}

class StopOnWedgedPod : public FastCaptureSim {
protected:
    enum class Activity { Capture, Generation };

    // Starts the activity, lets it move data, then wedges its endpoint.
    void startWedged(Activity activity)
    {
        buffer = MakeBuffer(4 * B);
        ASSERT_NE(buffer, nullptr);
        if (activity == Activity::Capture) {
            ASSERT_EQ(StartCapture(247, 2, nullptr, -1, buffer, 4 * B, 0), 1);
            ASSERT_TRUE(eventually([] { return state().capture.writeIndex.load() != 0; }));
        } else {
            for (uint32_t i = 0; i < 4 * B; ++i)
                buffer[i] = static_cast<uint8_t>(i);
            ASSERT_EQ(StartLoopGenerate(247, 0x80, buffer, 4 * B, 1), 1);
            ASSERT_TRUE(eventually([this] { return pod->outputs().size() > 1; }));
        }
        pod->addFault(holdThroughAborts(activity == Activity::Capture ? 0x86 : 0x02));
    }

    // The next capture on the pod, healthy again, runs and stops.
    void captureOnceMore()
    {
        pod->clearFaults();
        if (!currentPod()) {
            ASSERT_EQ(InitializeQVPodMirel(1), 1);
        }
        uint8_t *next = MakeBuffer(4 * B);
        ASSERT_NE(next, nullptr);
        ASSERT_EQ(StartCapture(247, 2, nullptr, -1, next, 4 * B, 0), 1);
        EXPECT_TRUE(eventually([] { return state().capture.writeIndex.load() != 0; }));
        EXPECT_EQ(StopCapture(), 1);
        EXPECT_EQ(DeleteBuffer(next), 1);
    }

    uint8_t *buffer = nullptr;
};

TEST_F(StopOnWedgedPod, EveryStopReturnsWithinItsBoundAndTheNextStartWorks)
{
    struct Case {
        const char *name;
        Activity activity;
        int32_t (*stop)(uint8_t *buffer);
    };
    const Case cases[] = {
        {"StopCapture", Activity::Capture, [](uint8_t *) { return StopCapture(); }},
        {"ClosePod", Activity::Capture, [](uint8_t *) { return ClosePod(); }},
        {"DeleteBuffer", Activity::Capture, [](uint8_t *b) { return DeleteBuffer(b); }},
        {"StopGenerate", Activity::Generation, [](uint8_t *) { return StopGenerate(); }},
        {"ClosePod", Activity::Generation, [](uint8_t *) { return ClosePod(); }},
        {"DeleteBuffer", Activity::Generation, [](uint8_t *b) { return DeleteBuffer(b); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.activity == Activity::Capture ? " capture" : " generation"));
        startWedged(c.activity);
        const auto start = Clock::now();
        EXPECT_EQ(c.stop(buffer), 1);
        EXPECT_LT(Clock::now() - start, kStopWithin);
        // Aborts end nothing on this pod: the worker withdrew its transfers.
        EXPECT_TRUE(workerEnded());
        if (findLiveBlock(buffer)) {
            EXPECT_EQ(DeleteBuffer(buffer), 1);
        }
        captureOnceMore();
    }
}

// Constant-initialised, so its end comes after the library's own: it tells
// through the exit code whether the process got there within the bound.
struct ExitTimer {
    bool armed = false;
    Clock::time_point start{};
    ~ExitTimer()
    {
        if (armed)
            std::_Exit(Clock::now() - start < kStopWithin && workerEnded() ? 3 : 4);
    }
};
constinit ExitTimer exitTimer;

TEST_F(StopOnWedgedPod, ProcessEndReturnsWithinTheBound)
{
    EXPECT_EXIT(
        {
            startWedged(Activity::Capture);
            exitTimer.start = Clock::now();
            exitTimer.armed = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

// Workers on a scripted link, with long waits on a fast clock.
class StopOnScriptedLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCaptureLink(&link);
        setClock(&fastClock);
    }
    void TearDown() override
    {
        release = true;
        EXPECT_TRUE(eventually(workerEnded));
        EXPECT_TRUE(StopRunningActivity(state(), link));
        setClock(nullptr);
        setCaptureLink(nullptr);
    }

    static int32_t launch(WorkerProcedure worker)
    {
        static constexpr uint8_t kStart[] = {0x01, 1};
        state().capture.running = 1;
        return LaunchAndStart(state(), *captureLink().sampleStream(), worker, kStart, captureLink());
    }

    testing::FakeLink link;
    testing::FastClock fastClock{1000};

public:
    static inline std::atomic<bool> release{false};
};

// A worker that ignores stop requests until the test lets it go.
int stubbornWorker(LibraryState &ls, SampleStream &)
{
    while (!StopOnScriptedLink::release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ls.capture.threadFinished.store(1, std::memory_order_release);
    return 0;
}

TEST_F(StopOnScriptedLink, AWorkerThatDoesNotEndKeepsItsBufferAndBlocksTheNextActivity)
{
    release = false;
    uint8_t *ring = MakeBuffer(B);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(launch(stubbornWorker), 1);
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_FALSE(workerEnded());
    EXPECT_EQ(DeleteBuffer(ring), 0) << "freed under a running worker";
    EXPECT_TRUE(findLiveBlock(ring).has_value());
    EXPECT_EQ(MakeBuffer(B), nullptr);
    EXPECT_EQ(StartCapture(247, 2, nullptr, -1, ring, B, 0), 0);

    release = true;
    ASSERT_TRUE(eventually(workerEnded));
    EXPECT_EQ(DeleteBuffer(ring), 1);
}

// Handles two blocks, then fails as a worker might (say, out of memory).
void failingHandler(LibraryState &, uint8_t *, uint32_t)
{
    static std::atomic<int> blocks{0};
    if (++blocks % 3 == 0)
        throw std::runtime_error("injected");
}

int failingWorker(LibraryState &ls, SampleStream &stream) { return RunBlockWorker(ls, stream, failingHandler, 120); }

TEST_F(StopOnScriptedLink, AnExceptionInAWorkerEndsTheActivityAsABrokenStream)
{
    release = true;
    ASSERT_EQ(launch(failingWorker), 1);
    ASSERT_TRUE(eventually(workerEnded));
    uint8_t podStatus = 0, running = 1;
    EXPECT_EQ(CaptureStatus(&podStatus, &running, nullptr, nullptr, nullptr, nullptr, nullptr), kStatusWorkerFailed);
    EXPECT_EQ(running, 0);
    EXPECT_TRUE(StopRunningActivity(state(), link));

    // The next capture starts afresh and reports an intact stream.
    std::vector<uint8_t> ring(B);
    ASSERT_EQ(StartCapture(247, 2, nullptr, -1, ring.data(), B, 0), 1);
    EXPECT_EQ(CaptureStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(StopCapture(), 1);
}

} // namespace
} // namespace quelb

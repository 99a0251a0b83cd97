// The capture engine: the packet handlers beside a plain block copy, and
// whole captures on the simulated pod through the real worker threads, as
// fast as the host reads and in real time at 24 Msps; and the CPU share of
// the process while the simulated pod idles after a capture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "capture/packet_handlers.h"
#include "podsim/capture.h"
#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"

namespace {

using namespace quelb;
constexpr uint32_t B = 65536;

// Baseline: copying blocks into a ring, as the handler's store does.
void BM_BlockCopyBaseline(benchmark::State &st)
{
    std::vector<uint8_t> block(B, 0x5A), ring(64 * B);
    uint32_t at = 0;
    for (auto _ : st) {
        std::memcpy(ring.data() + size_t{at} * B, block.data(), B);
        at = (at + 1) % 64;
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * B);
}
BENCHMARK(BM_BlockCopyBaseline);

// Worst case for the logic handler: a two-step trigger that starts on every
// other sample and never completes, searched over every byte.
void BM_HandleCapturePacket(benchmark::State &st)
{
    auto ls = std::make_unique<LibraryState>();
    std::vector<uint8_t> ring(64 * B), block(B);
    for (uint32_t i = 0; i < B; ++i)
        block[i] = static_cast<uint8_t>(i & 1);
    ls->buffers.capacity = 64 * B;
    ls->buffers.bufferStart = ring.data();
    CaptureState &cs = ls->capture;
    cs.triggerStepCount = 2;
    cs.triggerMasks = {0x01, 0x03};
    cs.triggerValues = {0x01, 0x02};
    cs.running = 1;
    for (auto _ : st)
        HandleCapturePacket(*ls, block.data(), B);
    st.SetBytesProcessed(int64_t(st.iterations()) * B);
}
BENCHMARK(BM_HandleCapturePacket);

// Worst case for the mixed-signal handler: spike filter on, and an analog
// level that arms and disarms the edge matcher without ever firing.
void BM_HandleCapturePacket16(benchmark::State &st)
{
    auto ls = std::make_unique<LibraryState>();
    std::vector<uint8_t> ring(64 * B), block(B);
    ls->buffers.capacity = 32 * B;
    ls->buffers.bufferStart = ring.data();
    CaptureState &cs = ls->capture;
    cs.triggerStepCount = 1;
    cs.analogTriggerMode = 1;
    cs.analogTriggerLevel = 255;
    cs.spikeFilter = 0x40;
    cs.running = 1;
    for (auto _ : st) {
        st.PauseTiming();
        for (uint32_t i = 0; i < B; i += 2)
            block[i + 1] = static_cast<uint8_t>(i % 7 ? 100 : 250);
        cs.analogArmState = 0;
        st.ResumeTiming();
        HandleCapturePacket16(*ls, block.data(), B);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * B);
}
BENCHMARK(BM_HandleCapturePacket16);

double threadCpuSeconds(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// A simulated pod on a fresh bus, opened as the current pod.
struct SimulatedPod {
    explicit SimulatedPod(podsim::Pacing pacing)
    {
        podsim::CaptureModel model;
        model.pacing = pacing;
        podsim::setCaptureModel(model);
        sim = podsim::install();
        pod = sim->plug(podsim::DeviceSpec{});
        for (int line = 0; line < 8; ++line)
            pod->setLine(line, podsim::counterBit(line, 1e-3 * (line + 1)));
        pod->setAnalog(0, podsim::dcVolts(1.0));
        InitializeQVPodMirel(1);
    }
    ~SimulatedPod()
    {
        ClosePod();
        podsim::uninstall();
        podsim::setCaptureModel({});
    }
    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
};

// Polls like a program until the capture ends by itself or the stream
// breaks; returns the status byte of a poll that found the capture still
// running (a program's "break"), else 0. Once the worker has stopped reading,
// the pod's FIFO overflows by design, and programs ignore that.
uint8_t pollUntilDone(uint32_t everyMs)
{
    uint8_t status = 0, running = 1;
    while (running && status == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        CaptureStatus(&status, &running, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    return running ? status : 0;
}

// As fast as read: one capture that fills a 256 MiB ring; the worker's CPU
// time is the process's less this thread's (the simulated pod fills each
// read inside the worker's request, so its work is counted too).
void BM_CaptureAsFastAsRead(benchmark::State &st)
{
    SimulatedPod sim(podsim::Pacing::AsFastAsRead);
    const uint32_t samples = 256u << 20;
    std::vector<uint8_t> buffer(samples);
    uint8_t everySample[] = {0, 0};
    double workerCpu = 0, bytes = 0;
    for (auto _ : st) {
        const double process0 = threadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double self0 = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        StartCapture(247, 2, everySample, 1, buffer.data(), samples, samples);
        const uint8_t status = pollUntilDone(1);
        StopCapture();
        workerCpu += (threadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) -
                     (threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - self0);
        bytes += samples + double{B};
        st.counters["break_while_running"] = status;
    }
    st.SetBytesProcessed(static_cast<int64_t>(bytes / st.iterations()) * st.iterations());
    st.counters["worker_cpu_ms_per_GiB"] = workerCpu * 1e3 / (bytes / (1u << 30));
}
BENCHMARK(BM_CaptureAsFastAsRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Real time at 24 Msps with the programs' 250 ms status poll: status 0 means
// the stream never broke.
void BM_RealTimeLogic24Msps(benchmark::State &st)
{
    SimulatedPod sim(podsim::Pacing::RealTime);
    const uint32_t samples = 256u << 20;
    std::vector<uint8_t> buffer(samples);
    uint8_t everySample[] = {0, 0};
    for (auto _ : st) {
        StartCapture(247, 2, everySample, 1, buffer.data(), samples, samples);
        st.counters["break_while_running"] = pollUntilDone(250);
        StopCapture();
    }
}
BENCHMARK(BM_RealTimeLogic24Msps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The buffers of a CH1 mixed-signal capture that triggers at once.
struct MixedCapture {
    explicit MixedCapture(uint32_t samples) : samples(samples), buffer(2 * size_t{samples}), scope(samples) {}
    void start(uint32_t rateCode)
    {
        uint8_t everySample[] = {0, 0};
        StartCapture16Bit(3, 0, 128, rateCode, 2, everySample, 1, buffer.data(), scope.data(), samples, samples);
    }
    uint32_t samples;
    std::vector<uint8_t> buffer, scope;
};

void BM_RealTimeMixed24Msps(benchmark::State &st)
{
    SimulatedPod sim(podsim::Pacing::RealTime);
    MixedCapture capture(64u << 20);
    for (auto _ : st) {
        capture.start(247);
        st.counters["break_while_running"] = pollUntilDone(250);
        StopCapture16();
    }
}
BENCHMARK(BM_RealTimeMixed24Msps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// What an idle simulated pod costs: after a real-time mixed-signal capture
// the library reads no more and sends no stop, as in the programs between
// captures. Reported: the process's CPU time over a second of that idling,
// in percent of one core (target: under 1).
void BM_IdleAfterCapture(benchmark::State &st)
{
    SimulatedPod sim(podsim::Pacing::RealTime);
    MixedCapture capture(1u << 20);
    for (auto _ : st) {
        capture.start(47);
        uint8_t running = 1;
        for (int polls = 0; running && polls < 6000; ++polls) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            CaptureStatus(nullptr, &running, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        // The pod's FIFO overflows within a moment; then it idles.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double cpu0 = threadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpu = threadCpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        StopCapture16();
        st.counters["capture_ended"] = running ? 0 : 1;
        st.counters["idle_cpu_percent_of_a_core"] = 100 * cpu / wall;
    }
}
BENCHMARK(BM_IdleAfterCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

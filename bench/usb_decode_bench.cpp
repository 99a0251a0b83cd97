// USB decoding over 256 Mi samples at 24 Msps, beside one plain read pass
// over the same buffer: the shared core into memory with the window's and
// the library's writer, the step-by-step decoders of the tests, and
// USBDecode writing "usb.txt".
#include "readpass.h"
#include "scratch_directory.h"
#include "usb_literal.h"
#include "decodecore/usb.h"
#include "podsim/usb_traffic.h"
#include "quelbpod/quelbpod.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace quelb::decode;
using podsim::usb::Speed;
using podsim::usb::Traffic;
namespace pid = podsim::usb::pid;

// 268,435,456 one-byte samples, so each buffer is 256 MiB.
constexpr size_t kSamples = size_t{256} << 20;
constexpr double kRate = 24e6;
constexpr double kMs = 1e-3;

// Sparse kinds carry one IN transaction in the first frame only. Dense kinds fill each frame back
// to back.
enum Kind { SparseFull, SparseLow, DenseFull, DenseLow };

// Ten milliseconds of traffic; the buffer repeats them.
Traffic tenMilliseconds(Kind kind)
{
    const bool full = kind == SparseFull || kind == DenseFull;
    Traffic bus(full ? Speed::Full : Speed::Low);
    // 64-byte payloads at full speed, 8 at low speed. Byte i is i * 37 mod 256, for example 7 * 37
    // = 259 gives 3.
    std::vector<uint8_t> block(full ? 64 : 8);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 37);
    for (int frame = 0; frame < 10; ++frame) {
        // Each frame's traffic starts 1 µs after its millisecond boundary.
        bus.idleUntil(frame * kMs + 1e-6);
        // A start-of-frame packet at full speed, a keep-alive at low speed.
        if (full)
            bus.sof(frame);
        else
            bus.keepAlive();
        if (kind == SparseFull && frame == 0)
            bus.token(pid::In, 5, 1).data(pid::Data0, block).handshake(pid::Ack);
        if (kind == SparseLow && frame == 0)
            bus.token(pid::In, 5, 1).data(pid::Data0, block).handshake(pid::Ack);
        // Back to back until 90 % of the frame is used.
        const double until = frame * kMs + 0.9 * kMs;
        // Only the dense kinds loop. At full speed, odd frames send Data1 and even frames send
        // Data0.
        while ((kind == DenseFull || kind == DenseLow) && bus.now() < until) {
            if (full)
                bus.token(pid::Out, 5, 2).data(frame % 2 ? pid::Data1 : pid::Data0, block).handshake(pid::Ack);
            else
                bus.token(pid::In, 5, 1).data(pid::Data0, block).handshake(pid::Ack);
        }
    }
    // Idling to exactly 10 ms makes the block 240000 samples long, so its copies join end to end.
    bus.idleUntil(10 * kMs);
    return bus;
}

// Text kept in memory; its room is taken once, so the measurement is the
// decoder's and not the string's growth.
class MemorySink final : public TextSink {
public:
    // 96 MiB is reserved up front. The text of every run is written into this one string.
    MemorySink() { text_.reserve(size_t{96} << 20); }
    void write(std::string_view text) override { text_.append(text); }
    void clear() { text_.clear(); }
    size_t size() const { return text_.size(); }

private:
    std::string text_;
};

bool fullSpeed(Kind kind) { return kind == SparseFull || kind == DenseFull; }

// One buffer at a time: 256 MiB each.
const std::vector<uint8_t> &buffer(Kind kind)
{
    // Resetting before building the next buffer frees the old 256 MiB first, so only one buffer is
    // held at a time.
    static std::unique_ptr<std::vector<uint8_t>> held;
    static int heldKind = -1;
    if (heldKind != kind) {
        held.reset();
        const Traffic bus = tenMilliseconds(kind);
        std::vector<uint8_t> period(static_cast<size_t>(10 * kMs * kRate), 0);
        bus.sampleInto(period, kRate, 0, 1, 0.25 / kRate);
        held = std::make_unique<std::vector<uint8_t>>(kSamples);
        // 268435456 / 240000 gives 1118 whole copies (268,320,000 samples), then a last copy cut
        // to 115,456 samples by the min.
        for (size_t at = 0; at < kSamples; at += period.size())
            std::memcpy(held->data() + at, period.data(), std::min(period.size(), kSamples - at));
        heldKind = kind;
    }
    return *held;
}

UsbSettings settingsFor(Kind kind)
{
    // The range covers the whole buffer, 0 to kSamples - 1 inclusive.
    UsbSettings s;
    s.fullSpeed = fullSpeed(kind);
    s.samplesPerSecond = kRate;
    s.start = 0;
    s.end = static_cast<int64_t>(kSamples) - 1;
    return s;
}

void BM_ReadPassBaseline(benchmark::State &st)
{
    const uint8_t *p = buffer(static_cast<Kind>(st.range(0))).data();
    for (auto _ : st)
        benchmark::DoNotOptimize(quelb::bench::readPass(p, kSamples));
    st.SetBytesProcessed(static_cast<int64_t>(kSamples) * st.iterations());
}

void BM_CoreWindowWriter(benchmark::State &st)
{
    const Kind kind = static_cast<Kind>(st.range(0));
    const auto &b = buffer(kind);
    const UsbSettings settings = settingsFor(kind);
    // Holds the text size of the last iteration, reported as text_MB.
    size_t bytes = 0;
    MemorySink sink;
    for (auto _ : st) {
        sink.clear();
        // Progress is discarded, yield never stops the decode, and a sample's time text is its
        // index.
        DecodeCallbacks callbacks;
        callbacks.progress = [](int64_t p) { benchmark::DoNotOptimize(p); };
        callbacks.yield = [] { return true; };
        callbacks.timeText = [](int64_t s) { return std::to_string(s); };
        const bool sof = true;
        UsbWindowWriter writer(sink, 0, sof, callbacks);
        decodeUsb({b.data(), static_cast<int64_t>(b.size())}, settings, kUsbWindowPolicy, callbacks, writer);
        bytes = sink.size();
    }
    st.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
    st.SetBytesProcessed(static_cast<int64_t>(kSamples) * st.iterations());
}

void BM_CoreLibraryWriter(benchmark::State &st)
{
    const Kind kind = static_cast<Kind>(st.range(0));
    const auto &b = buffer(kind);
    const UsbSettings settings = settingsFor(kind);
    // 64 MiB of zeroed records for the library writer, allocated once outside the loop.
    std::vector<uint8_t> records(64 << 20, 0);
    size_t bytes = 0;
    MemorySink sink;
    for (auto _ : st) {
        sink.clear();
        UsbLibraryWriter writer(sink, 999, 999, true, records, kRate);
        writer.header();
        // The library policy runs with empty callbacks, which the decoder allows.
        decodeUsb({b.data(), static_cast<int64_t>(b.size())}, settings, kUsbLibraryPolicy, {}, writer);
        bytes = sink.size();
    }
    st.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
    st.SetBytesProcessed(static_cast<int64_t>(kSamples) * st.iterations());
}

void BM_LiteralWindow(benchmark::State &st)
{
    const Kind kind = static_cast<Kind>(st.range(0));
    const auto &b = buffer(kind);
    for (auto _ : st) {
        // The test decoder run over the whole buffer. Only the size of its file text is kept.
        const auto run = usbliteral::window(b, 0, static_cast<int64_t>(kSamples) - 1, 0, 1, fullSpeed(kind), kRate, 0,
                                            true, [](int64_t s) { return std::to_string(s); });
        benchmark::DoNotOptimize(run.file.size());
    }
    st.SetBytesProcessed(static_cast<int64_t>(kSamples) * st.iterations());
}

void BM_UsbDecodeExportWithFile(benchmark::State &st)
{
    const Kind kind = static_cast<Kind>(st.range(0));
    const auto &b = buffer(kind);
    std::vector<uint8_t> records(64 << 20);
    // `here` stays alive across the loop, in which USBDecode writes "usb.txt", per the header.
    ScratchDirectory here;
    for (auto _ : st) {
        const int32_t n =
            USBDecode(b.data(), static_cast<int32_t>(kSamples), 999, 999, records.data(),
                      static_cast<int32_t>(records.size()), 0, static_cast<int32_t>(kSamples) - 1, 0, 1,
                      fullSpeed(kind) ? 1 : 0, 247, 1);
        benchmark::DoNotOptimize(n);
    }
    st.SetBytesProcessed(static_cast<int64_t>(kSamples) * st.iterations());
}

void kinds(benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond); }

// Grouped by buffer, so each buffer is made once.
#define USB_BENCH_FOR(kind)                                                                                          \
    BENCHMARK(BM_ReadPassBaseline)->Arg(kind)->Apply(kinds);                                                         \
    BENCHMARK(BM_CoreWindowWriter)->Arg(kind)->Apply(kinds);                                                         \
    BENCHMARK(BM_CoreLibraryWriter)->Arg(kind)->Apply(kinds);                                                        \
    BENCHMARK(BM_UsbDecodeExportWithFile)->Arg(kind)->Apply(kinds)->Iterations(1);                                   \
    BENCHMARK(BM_LiteralWindow)->Arg(kind)->Apply(kinds)->Iterations(1)

// Benchmarks run in registration order, so buffer() builds each kind's buffer once, four builds in
// all.
USB_BENCH_FOR(SparseFull);
USB_BENCH_FOR(SparseLow);
USB_BENCH_FOR(DenseFull);
USB_BENCH_FOR(DenseLow);

} // namespace

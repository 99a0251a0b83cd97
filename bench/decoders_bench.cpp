// The serial, two-wire, SPI and PS/2 decoders over 256 Mi samples at 24 Msps
// into a memory sink, sparse (bursts in about 1% of the samples) and dense
// (back-to-back traffic), each beside one plain read pass over the same
// buffer measured in the same run ("ratio"), and beside the literal
// one-sample-at-a-time steps ("_Literal").
#include "readpass.h"
#include "decodecore/decoders.h"
#include "literal.h"
#include "podsim/protocols.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quelb::decode;

constexpr int64_t kSamples = int64_t{256} << 20;
constexpr double kRate = 24e6;

// Keeps what is written in memory, reusing one buffer so the run stays small.
class MemorySink final : public TextSink {
public:
    void write(std::string_view text) override
    {
        if (text_.size() > (1u << 20))
            text_.clear();
        text_.append(text);
        bytes_ += text.size();
    }
    uint64_t bytes() const { return bytes_; }

private:
    std::string text_;
    uint64_t bytes_ = 0;
};

// One buffer at a time: one pass of the traffic sampled, then repeated, each
// repeat an exact number of samples long (the pass plus idle up to `period`).
std::vector<uint8_t> &buffer(const podsim::Traffic &traffic, double periodSeconds)
{
    static std::vector<uint8_t> samples(static_cast<size_t>(kSamples));
    const auto period = static_cast<size_t>(std::ceil(std::max(periodSeconds, traffic.seconds) * kRate)) + 1;
    const std::vector<uint8_t> pass = podsim::sampleTraffic(traffic, kRate, period, 0);
    for (size_t at = 0; at < samples.size(); at += period)
        std::memcpy(samples.data() + at, pass.data(), std::min(period, samples.size() - at));
    return samples;
}

// Processor time of this thread: on a loaded machine, time spent waiting for
// a processor counts neither for the decoder nor for its baseline.
double seconds(const std::function<void()> &work)
{
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    work();
    return now() - start;
}

// One plain read pass over the buffer: the memory's read speed.
double readPass(const std::vector<uint8_t> &buf)
{
    double best = 1e9;
    for (int k = 0; k < 3; ++k)
        best = std::min(best, seconds([&] { benchmark::DoNotOptimize(quelb::bench::readPass(buf.data(), buf.size())); }));
    return best;
}

template <typename Options>
using Decoder = DecodeResult (*)(const SampleSpan &, const DecodeRange &, const Options &, const DecodeCallbacks &,
                                 TextSink &);

template <typename Options>
void run(benchmark::State &st, const podsim::Traffic &traffic, double period, Decoder<Options> decoder,
         const Options &options)
{
    const std::vector<uint8_t> &buf = buffer(traffic, period);
    const SampleSpan span{buf.data(), static_cast<int64_t>(buf.size())};
    const double baseline = readPass(buf);
    DecodeCallbacks cb;
    int64_t yields = 0, progress = 0;
    cb.yield = [&] { return ++yields, true; };
    cb.progress = [&](int64_t) { ++progress; };
    // A time text per stamp (the window's own formatting is not the core's cost).
    cb.timeText = [](int64_t s) { return std::to_string(s / 24) + "us"; };
    double total = 0;
    uint64_t bytes = 0;
    for (auto _ : st) {
        MemorySink sink;
        total += seconds([&] { benchmark::DoNotOptimize(decoder(span, {0, kSamples - 1}, options, cb, sink)); });
        bytes = sink.bytes();
    }
    const double each = total / static_cast<double>(st.iterations());
    st.counters["ratio"] = each / baseline;
    st.counters["readpass_ms"] = baseline * 1e3;
    st.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
    st.counters["yields"] = static_cast<double>(yields) / static_cast<double>(st.iterations());
    st.SetBytesProcessed(kSamples * st.iterations());
}

// ---- traffic ----
podsim::Traffic serialTraffic(double baud, int count)
{
    std::vector<podsim::SerialCharacter> cs;
    for (int i = 0; i < count; ++i)
        cs.push_back({static_cast<uint8_t>("Quelb QV serial traffic\r\n"[i % 25]), false});
    return podsim::serialTraffic(0, {baud, 8, podsim::Parity::None, false, 0}, cs);
}

podsim::Traffic i2cTraffic(int transactions)
{
    using I = podsim::I2cItem;
    std::vector<I> items;
    for (int t = 0; t < transactions; ++t) {
        items.push_back({I::Start});
        items.push_back({I::Byte, 0xA0});
        for (int b = 0; b < 16; ++b)
            items.push_back({I::Byte, static_cast<uint8_t>(b * 17)});
        items.push_back({I::Stop});
    }
    return podsim::i2cTraffic({1, 0, 400000, 0}, items);
}

podsim::Traffic spiTraffic(int frames)
{
    podsim::SpiFormat f;
    f.clockHertz = 2e6;
    f.gapSeconds = 1e-6;
    std::vector<podsim::SpiFrame> fs(static_cast<size_t>(frames));
    for (auto &fr : fs)
        for (int b = 0; b < 64; ++b) {
            fr.mosi.push_back(static_cast<uint8_t>(b));
            fr.miso.push_back(static_cast<uint8_t>(255 - b));
        }
    return podsim::spiTraffic(f, fs);
}

podsim::Traffic ps2Traffic(int frames)
{
    std::vector<podsim::Ps2Frame> fs;
    for (int i = 0; i < frames; ++i)
        fs.push_back({false, static_cast<uint8_t>(0x1C + i)});
    return podsim::ps2Traffic({0, 1, 12500, false, 0}, fs);
}

// Sparse: the burst repeats after 100 times its own length.
template <typename Options>
void bench(benchmark::State &st, const podsim::Traffic &t, bool sparse, Decoder<Options> d, const Options &o)
{
    run(st, t, sparse ? 100 * t.seconds : 0, d, o);
}

SerialOptions serialOptions()
{
    SerialOptions o;
    o.mask = 1;
    o.baud = 1e6;
    return o;
}
SpiOptions spiOptions()
{
    SpiOptions o;
    o.ssMask = 1;
    return o;
}

void BM_Serial(benchmark::State &st, bool sparse, bool literal)
{
    bench<SerialOptions>(st, serialTraffic(1e6, 100), sparse, literal ? &literal::serial : &decodeSerial,
                         serialOptions());
}
void BM_I2c(benchmark::State &st, bool sparse, bool literal)
{
    bench<I2cOptions>(st, i2cTraffic(4), sparse, literal ? &literal::i2c : &decodeI2c, I2cOptions{});
}
void BM_Spi(benchmark::State &st, bool sparse, bool literal)
{
    bench<SpiOptions>(st, spiTraffic(4), sparse, literal ? &literal::spi : &decodeSpi, spiOptions());
}
void BM_Ps2(benchmark::State &st, bool sparse, bool literal)
{
    bench<Ps2Options>(st, ps2Traffic(8), sparse, literal ? &literal::ps2 : &decodePs2, Ps2Options{});
}

#define DECODER_BENCH(fn)                                                                                         \
    BENCHMARK_CAPTURE(fn, Sparse, true, false)->Iterations(3)->Unit(benchmark::kMillisecond);                     \
    BENCHMARK_CAPTURE(fn, Sparse_Literal, true, true)->Iterations(1)->Unit(benchmark::kMillisecond);              \
    BENCHMARK_CAPTURE(fn, Dense, false, false)->Iterations(3)->Unit(benchmark::kMillisecond);                     \
    BENCHMARK_CAPTURE(fn, Dense_Literal, false, true)->Iterations(1)->Unit(benchmark::kMillisecond)

DECODER_BENCH(BM_Serial);
DECODER_BENCH(BM_I2c);
DECODER_BENCH(BM_Spi);
DECODER_BENCH(BM_Ps2);

} // namespace

/*
 * Tests for the exported capture-buffer functions: the advised maximum size, the 65536-byte block
 * rule on creation, clamped sample access, calls on freed or foreign buffers, the demo patterns
 * and the time-sliced scope calibration. The tests read and change the shared library state
 * through state().buffers and check the live-block registry through findLiveBlock. The fixture
 * therefore frees each kept block and restores the current buffers, length, calibration flag and
 * clock after every test. The calibration tests install a SteppingClock, so CalibrateScope either
 * finishes in one call or returns -1 after each slice.
 */
#include "buffers.h"
#include "clock.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using quelb::state;

// Every test starts with no current buffers and frees what it made.
class Buffers : public ::testing::Test {
protected:
    // Restores the shared state so no test depends on the one before it; calibrateDone goes back
    // to 1, the value a finished calibration leaves.
    void TearDown() override
    {
        for (uint8_t *p : made)
            DeleteBuffer(p);
        quelb::setCurrentBuffers(nullptr, 0, nullptr);
        state().buffers.actualLength = 0;
        state().buffers.calibrateDone = 1;
        quelb::setClock(nullptr);
    }
    // Only non-null results are recorded for freeing.
    uint8_t *keep(uint8_t *p)
    {
        if (p)
            made.push_back(p);
        return p;
    }
    std::vector<uint8_t *> made;
};

// Small amounts of memory all get the same floor, and every large amount, including ones beyond 4
// GiB, gets the same cap.
TEST(MaxBufferSize, LeavesRoomForTheSystemInWholeBlocksBelow2GiB)
{
    struct Case {
        uint64_t available;
        uint32_t advised;
    } cases[] = {
        {0, 5963776},
        {10000000, 5963776},
        {38000000, 5963776},
        {100000000, 67960832},
        // Limited to 2^31 - 1 first: never a figure that the mask empties.
        {0x7FFFFFFF, 0x7E170000},
        {uint64_t{24} << 30, 0x7E170000},
        {(uint64_t{4} << 30) + 32000000, 0x7E170000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quelb::maxBufferSizeFor(c.available), c.advised) << c.available;
    // On the real machine the answer must still be a whole number of 65536-byte blocks and no less
    // than the floor.
    const uint32_t real = GetMaxBufferSize();
    EXPECT_EQ(real % 65536, 0u);
    EXPECT_GE(real, 5963776u);
}

TEST_F(Buffers, MakeAcceptsOnlyWholeBlocksOf65536AndChangesNothingOnRefusal)
{
    uint8_t *logic = keep(MakeBuffer(131072));
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(GetActualCaptureLength(), 131072);
    const auto block = quelb::findLiveBlock(logic);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->bytes, 131072u);
    EXPECT_TRUE(std::all_of(logic, logic + 131072, [](uint8_t b) { return b == 0xFF; }));

    // None of these sizes is a multiple of 65536, and each of the three makers refuses them all
    // without touching the current buffer or length.
    for (uint32_t bad : {100000u, 65537u, 0xFFFFFFFFu}) {
        EXPECT_EQ(MakeBuffer(bad), nullptr);
        EXPECT_EQ(MakeBuffer16(bad), nullptr);
        EXPECT_EQ(MakeBufferScope(bad), nullptr);
    }
    EXPECT_EQ(state().buffers.bufferStart.load(), logic);
    EXPECT_EQ(state().buffers.capacity.load(), 131072u);
    EXPECT_EQ(GetActualCaptureLength(), 131072);

    // An empty buffer is a valid one of capacity 0.
    ASSERT_NE(keep(MakeBuffer(0)), nullptr);
    EXPECT_EQ(state().buffers.capacity.load(), 0u);
    EXPECT_EQ(LoggedData(0), 0);
}

// The two-byte logic buffer takes 131072 bytes for 65536 samples, and making the scope buffer
// brings the capture length back from 5 to the full 65536.
TEST_F(Buffers, MixedSignalPairSharesOneCapacity)
{
    uint8_t *logic = keep(MakeBuffer16(65536));
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(quelb::findLiveBlock(logic)->bytes, 131072u);
    EXPECT_TRUE(std::all_of(logic, logic + 131072, [](uint8_t b) { return b == 0xFF; }));
    state().buffers.actualLength = 5;
    uint8_t *scope = keep(MakeBufferScope(65536));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(quelb::findLiveBlock(scope)->bytes, 65536u);
    EXPECT_TRUE(std::all_of(scope, scope + 65536, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(state().buffers.capacity.load(), 65536u);
    EXPECT_EQ(GetActualCaptureLength(), 65536);
}

TEST_F(Buffers, SampleAccessClampsToTheLastSample)
{
    uint8_t *logic = keep(MakeBuffer(65536));
    uint8_t *scope = keep(MakeBufferScope(65536));
    logic[0] = 3;
    logic[65535] = 0x5A;
    scope[0] = 7;
    scope[65535] = 0xA5;
    EXPECT_EQ(LoggedData(0), 3);
    // Indices past the end read the last sample, while a negative scope index reads 0 rather than
    // the first sample.
    EXPECT_EQ(LoggedData(65536), 0x5A);
    EXPECT_EQ(LoggedData(0xFFFFFFFF), 0x5A);
    EXPECT_EQ(ScopeData(0), 7);
    EXPECT_EQ(ScopeData(-1), 0);
    EXPECT_EQ(ScopeData(65536 + 10), 0xA5);
}

// Under AddressSanitizer any touch of a freed block fails this test.
TEST_F(Buffers, CallsOnFreedCurrentBuffersDoNothingHarmful)
{
    uint8_t *logic = MakeBuffer16(65536);
    uint8_t *scope = MakeBufferScope(65536);
    ASSERT_TRUE(logic && scope);
    // Deleting the logic buffer of a pair also frees its scope block.
    EXPECT_EQ(DeleteBuffer16(logic), 1);
    EXPECT_FALSE(quelb::findLiveBlock(logic));
    EXPECT_FALSE(quelb::findLiveBlock(scope));
    // The remembered pointers and Capacity stay as they were.
    EXPECT_EQ(state().buffers.bufferStart.load(), logic);
    EXPECT_EQ(state().buffers.capacity.load(), 65536u);

    EXPECT_EQ(LoggedData(0), 0);
    EXPECT_EQ(ScopeData(0), 0);
    EXPECT_EQ(ClearScopeData(), 1);
    EXPECT_EQ(DemoData(), 1);
    EXPECT_EQ(DemoData16(), 1);
    EXPECT_EQ(CalibrateScope(128 << 20, 81920), 0);
    EXPECT_EQ(GetActualCaptureLength(), 65536);
    const uint8_t step[2] = {0, 0};
    // With no live block, a non-zero count or length gives -1 instead of a read.
    EXPECT_EQ(SearchForTrigger(step, 1, 0, 1), 0); // no sample: the step is skipped
    EXPECT_EQ(SearchForTrigger(step, 1, 100, 0), -1);
    int32_t counts[8];
    EXPECT_EQ(CountEdgesInBuffer(&counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5], &counts[6],
                                 &counts[7]),
              0);
    EXPECT_EQ(counts[0], 0);
    uint8_t columns[8][4];
    ScaleDataToScreen(logic, columns[0], columns[1], columns[2], columns[3], columns[4], columns[5], columns[6],
                      columns[7], 0, 4, 1, 0);
    EXPECT_EQ(columns[3][2], 2);

    // Deleting again frees nothing twice.
    EXPECT_EQ(DeleteBuffer16(logic), 1);
    EXPECT_EQ(DeleteBuffer(scope), 1);
    EXPECT_EQ(DeleteBuffer(nullptr), 0);
    EXPECT_EQ(DeleteBuffer16(nullptr), 0);
}

// With the scope block freed first, deleting the logic buffer frees only itself, and a new pair
// then gets the same demo sine value as usual.
TEST_F(Buffers, DeleteBuffer16AfterTheScopeBlockWentFreesOnlyTheLogicBlock)
{
    uint8_t *logic = MakeBuffer16(65536);
    uint8_t *scope = MakeBufferScope(65536);
    EXPECT_EQ(DeleteBuffer(scope), 1);
    EXPECT_EQ(DeleteBuffer16(logic), 1);
    EXPECT_FALSE(quelb::findLiveBlock(logic));
    // A new pair works as usual.
    keep(MakeBuffer16(65536));
    keep(MakeBufferScope(65536));
    EXPECT_EQ(DemoData16(), 1);
    EXPECT_EQ(ScopeData(0), 151);
}

TEST_F(Buffers, ForeignCaptureBuffersAreTrustedOnlyWhileCurrent)
{
    std::vector<uint8_t> own(65536, 0x11);
    quelb::setCurrentBuffers(own.data(), 65536, nullptr);
    // Index 70000 lies past the 65536 samples and clamps to the last one.
    EXPECT_EQ(LoggedData(70000), 0x11);
    ASSERT_TRUE(quelb::findLiveBlock(own.data() + 10));
    // Making a new buffer drops the foreign one from the live set.
    keep(MakeBuffer(65536));
    EXPECT_FALSE(quelb::findLiveBlock(own.data()));
    // Setting the old pointer back by hand does not make it readable again.
    state().buffers.bufferStart = own.data();
    EXPECT_EQ(LoggedData(0), 0);
}

TEST_F(Buffers, ReductionsNeverReadPastTheBlockWhateverActualLengthSays)
{
    uint8_t *logic = keep(MakeBuffer(65536));
    std::fill_n(logic, 65536, 0);
    // The block is 65536 bytes but the length claims far more; every reduced column must still
    // come only from bytes inside the block.
    state().buffers.actualLength = 0xFFFF0000u;
    std::vector<uint8_t> columns[8];
    for (auto &c : columns)
        c.assign(3000, 9);
    ScaleDataToScreen(logic, columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data(),
                      columns[4].data(), columns[5].data(), columns[6].data(), columns[7].data(), 0, 3000, 100, 0);
    EXPECT_EQ(columns[0][0], 0);
    EXPECT_EQ(columns[0][2999], 2);
}

TEST_F(Buffers, DemoDataDrawsACounterWithSevenMarkers)
{
    uint8_t *logic = keep(MakeBuffer(65536));
    state().buffers.actualLength = 0;
    EXPECT_EQ(DemoData(), 1);
    EXPECT_EQ(logic[0], 0x00);
    EXPECT_EQ(logic[1], 0x7F);
    EXPECT_EQ(logic[127], 0x01);
    EXPECT_EQ(logic[128], 0x00);
    std::vector<size_t> markers;
    for (size_t k = 0; k < 65536; ++k) {
        if (logic[k] & 0x80)
            markers.push_back(k);
    }
    // The markers are 8193 samples apart, and the counter falls by one per sample with a period of
    // 128 (0, 0x7F, ..., 1, 0).
    EXPECT_EQ(markers, (std::vector<size_t>{8185, 16378, 24571, 32764, 40957, 49150, 57343}));
    EXPECT_EQ(logic[57343], 0x80);
    EXPECT_EQ(GetActualCaptureLength(), 65536);
}

TEST_F(Buffers, DemoData16AddsASineOnTheAnalogBuffer)
{
    uint8_t *logic = keep(MakeBuffer16(65536));
    uint8_t *scope = keep(MakeBufferScope(65536));
    EXPECT_EQ(DemoData16(), 1);
    EXPECT_EQ(scope[0], 151);
    EXPECT_EQ(scope[1], 141);
    EXPECT_EQ(scope[2], 131);
    EXPECT_EQ(scope[128], 128);
    EXPECT_EQ(logic[1], 0x7F);
    EXPECT_EQ(logic[8185], 0x80);
    // The second half of the two-byte buffer is not logic data.
    EXPECT_EQ(logic[65536], 0xFF);
}

// tickMs advances once every readsPerTick readings, and 0 never advances, so a sliced calibration
// never runs out of time.
class SteppingClock final : public quelb::Clock {
public:
    explicit SteppingClock(uint32_t readsPerTick) : readsPerTick(readsPerTick) {}
    uint32_t tickMs() override { return readsPerTick ? reads++ / readsPerTick : 0; }
    void sleepMs(uint32_t) override {}
    uint32_t readsPerTick;
    uint32_t reads = 0;
};

TEST_F(Buffers, CalibrationRescalesAndMovesTheTraceFourSamplesEarlier)
{
    uint8_t *scope = keep(MakeBufferScope(65536));
    keep(MakeBuffer16(65536));
    for (size_t i = 0; i < 65536; ++i)
        scope[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> before(scope, scope + 65536);
    SteppingClock still(0);
    quelb::setClock(&still);
    // With an offset of 128 and a gain of 81920 / 1048576 = 0.078125, the formula gives (c - 128)
    // * 1 + 128 = c, so only the four-sample shift shows.
    EXPECT_EQ(CalibrateScope(128u << 20, 81920), 0);
    for (size_t i : {size_t{0}, size_t{1}, size_t{1000}, size_t{65531}})
        EXPECT_EQ(scope[i], before[i + 4]) << i;
    for (size_t i = 65532; i < 65536; ++i)
        EXPECT_EQ(scope[i], before[i]) << i;

    scope[0] = 200;
    scope[4] = 200;
    scope[8] = 0;
    scope[65535] = 200;
    // Here the scale is about 1.024: a 200 shifted in gives (200 - 130) * 1.024 + 128 = 199.68,
    // truncated to 199, and a 0 gives about -5.1, clamped to 0.
    EXPECT_EQ(CalibrateScope(130u << 20, 83886), 0);
    EXPECT_EQ(scope[0], 199);
    EXPECT_EQ(scope[4], 0);
    EXPECT_EQ(scope[65535], 199);
}

TEST_F(Buffers, CalibrationGivesTheLiteralFormulaForEveryCount)
{
    const uint32_t n = 65536;
    uint8_t *scope = keep(MakeBufferScope(n));
    keep(MakeBuffer16(n));
    SteppingClock still(0);
    quelb::setClock(&still);
    std::vector<std::pair<uint32_t, uint32_t>> settings = {
        {128u << 20, 81920}, {133492531, 81264}, {140u << 20, 94371}, {120u << 20, 62914},
        {0, 0}, {255u << 20, 4u << 20}, {0, 1}, {128u << 20, 81921}};
    uint32_t seed = 99;
    for (int k = 0; k < 200; ++k) {
        // A fixed-seed linear congruential sequence adds 200 further offset and gain pairs near
        // the usual range.
        seed = seed * 1664525u + 1013904223u;
        const uint32_t offset = (110u << 20) + (seed >> 8) % (40u << 20);
        seed = seed * 1664525u + 1013904223u;
        settings.emplace_back(offset, 60000 + (seed >> 8) % 40000);
    }
    for (const auto &[offset, gain] : settings) {
        for (uint32_t i = 0; i < n; ++i)
            scope[i] = static_cast<uint8_t>(i * 37 + i / 256);
        const std::vector<uint8_t> input(scope, scope + n);
        ASSERT_EQ(CalibrateScope(offset, gain), 0);
        const auto o = static_cast<float>(offset / 1048576.0), g = static_cast<float>(gain / 1048576.0);
        auto literal = [&](uint8_t c) {
            const auto v = static_cast<float>((static_cast<double>(c) - o) * g / 0.078125 + 128.0);
            return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
        };
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(scope[i], literal(input[i < n - 4 ? i + 4 : i]))
                << i << " offset " << offset << " gain " << gain;
    }
}

TEST_F(Buffers, AnInterruptedCalibrationEndsLikeAnUninterruptedOne)
{
    keep(MakeBuffer16(262144));
    uint8_t *scope = keep(MakeBufferScope(262144));
    for (size_t i = 0; i < 262144; ++i)
        scope[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const std::vector<uint8_t> input(scope, scope + 262144);
    const uint32_t offset = 125u << 20, gain = 85000;

    SteppingClock still(0);
    quelb::setClock(&still);
    ASSERT_EQ(CalibrateScope(offset, gain), 0);
    const std::vector<uint8_t> whole(scope, scope + 262144);

    std::copy(input.begin(), input.end(), scope);
    // Each reading advances the clock, so each call does one slice and returns -1 until the last
    // one.
    SteppingClock ticking(1);   // a new tick at every reading: a slice per block
    quelb::setClock(&ticking);
    int slices = 1;
    while (CalibrateScope(offset, gain) == -1)
        ++slices;
    EXPECT_GT(slices, 10);
    // The sliced run must produce exactly the bytes of the single-call run and leave calibrateDone
    // at 1.
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), scope));
    EXPECT_EQ(state().buffers.calibrateDone, 1u);
}

} // namespace

/*
 * Tests pod discovery against simulated USB devices. It checks which enumerate, open and
 * initialize variants accept which products, and the order and bounds of the listed ids. It also
 * covers the pod table behind InitializeWJPod (85 entries, with 255 for failure), reopening after
 * ClosePod, and when a log file is written. Each test plugs devices through the SimTest fixture,
 * and TearDown closes the current pod before the fixture's own teardown.
 */
#include "access/discovery.h"
#include "clock.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"
#include "sim_fixture.h"

#include <array>
#include <filesystem>
#include <fstream>

using namespace quelb;
using podsim::DeviceSpec;

namespace {

constexpr uint32_t kCanary = 0xDEADBEEF;

class Discovery : public SimTest {
protected:
    void TearDown() override
    {
        ClosePod();
        SimTest::TearDown();
    }

    // Fills 255 slots with a canary before enumerating, then checks that the slot right after the
    // returned count is still the canary; a negative count is treated as zero.
    std::vector<uint32_t> listed(int32_t (*enumerate)(uint32_t *))
    {
        std::array<uint32_t, 255> ids;
        ids.fill(kCanary);
        const int32_t n = enumerate(ids.data());
        EXPECT_EQ(ids[static_cast<size_t>(std::max(n, 0))], kCanary) << "written past the count";
        return {ids.begin(), ids.begin() + std::max(n, 0)};
    }
};

TEST_F(Discovery, TwoPodsAreListedInDeviceOrderAndTheChosenOneStaysOpen)
{
    auto first = plug(5);
    auto second = plug(9);
    EXPECT_EQ(listed(EnumeratePodsMirel), (std::vector<uint32_t>{5, 9}));
    EXPECT_EQ(InitializeQVPodMirel(9), 1);
    auto pod = currentPod();
    ASSERT_NE(pod, nullptr);
    EXPECT_TRUE(pod->IsOpen());
    EXPECT_EQ(pod->bcdDevice, 9);
    EXPECT_EQ(second->altSetting(), 1) << "Initialize switches to the streaming setting";
    EXPECT_EQ(first->altSetting(), 0);
    EXPECT_GE(pod->EndpointCount(), 2);

    // Already streaming-ready: no second switch.
    second->clearRequestLog();
    EXPECT_EQ(InitializeQVPodMirel(9), 1);
    EXPECT_TRUE(requestsOf(*second, usb::kSetAltSetting).empty());
}

TEST_F(Discovery, NothingPresentListsNothingAndOpensNothing)
{
    for (auto enumerate : {EnumeratePodsMirel, EnumeratePods, EnumeratePodsTavon, EnumeratePodsZesk, EnumerateQVPods})
        EXPECT_TRUE(listed(enumerate).empty());
    // The counting call accepts null and returns 0 with nothing plugged.
    EXPECT_EQ(NewEnumeratePods(nullptr), 0);
    for (auto open : {OpenPodMirel, OpenPod, OpenPodTavon, OpenPodZesk})
        EXPECT_EQ(open(1), 0);
    for (auto initialize : {InitializeQVPodMirel, InitializeQVPod, InitializeQVPodZesk, InitializeQVPodTavon,
                            InitializeWJSGPod})
        EXPECT_EQ(initialize(1), 0);
    EXPECT_EQ(InitializeQVKolder(1, 0), 0);
    // InitializeWJPod reports failure as 255 rather than 0, since 0 is its first table index.
    EXPECT_EQ(InitializeWJPod(1), 255);
}

// Pods 1, 2, 3 are products 18, 19, 20; pod 4 is a product-20 device of
// another vendor; pod 5 the maker's product 33.
TEST_F(Discovery, EachVariantAcceptsItsModels)
{
    plug(1, 18);
    plug(2, 19);
    plug(3, 20);
    DeviceSpec foreign;
    foreign.vendorId = 0x0001;
    foreign.podId = 4;
    sim->plug(foreign);
    plug(5, 33);
    EXPECT_EQ(NewEnumeratePods(nullptr), 4);

    const struct {
        const char *name;
        int32_t (*enumerate)(uint32_t *);
        std::vector<uint32_t> ids;
    } lists[] = {
        {"EnumeratePodsMirel", EnumeratePodsMirel, {1, 2, 3}}, {"EnumeratePods", EnumeratePods, {1}},
        {"EnumeratePodsTavon", EnumeratePodsTavon, {1, 2}},    {"EnumeratePodsZesk", EnumeratePodsZesk, {3}},
        {"EnumerateQVPods", EnumerateQVPods, {3}},
    };
    for (const auto &l : lists)
        EXPECT_EQ(listed(l.enumerate), l.ids) << l.name;

    const struct {
        const char *name;
        int32_t (*open)(uint32_t);
        std::vector<uint32_t> opens;
    } opens[] = {
        {"OpenPodMirel", OpenPodMirel, {1, 2, 3}}, {"OpenPod", OpenPod, {1}},
        {"OpenPodTavon", OpenPodTavon, {2, 3}},    {"OpenPodZesk", OpenPodZesk, {3}},
    };
    for (const auto &o : opens) {
        // Tries each id from 1 to 5 and records the ones the variant opens.
        std::vector<uint32_t> opened;
        for (uint32_t id = 1; id <= 5; ++id)
            if (o.open(id) == 1)
                opened.push_back(id);
        EXPECT_EQ(opened, o.opens) << o.name;
    }
}

TEST_F(Discovery, PodsThatDoNotOpenAreNotListedAndUnplugsAreSeen)
{
    DeviceSpec broken;
    broken.podId = 3;
    broken.failsToOpen = true;
    sim->plug(broken);
    auto pod = plug(7);
    EXPECT_EQ(listed(EnumeratePodsMirel), std::vector<uint32_t>{7});
    // The device that fails to open is still counted, though it is not listed.
    EXPECT_EQ(NewEnumeratePods(nullptr), 2);
    EXPECT_EQ(OpenPodMirel(3), 0);
    sim->unplug(pod);
    // After the unplug only the broken device is counted, and pod 7 can no longer be initialized.
    EXPECT_EQ(NewEnumeratePods(nullptr), 1);
    EXPECT_EQ(InitializeQVPodMirel(7), 0);
}

TEST_F(Discovery, TheCppListingKeepsToTheCallersRoom)
{
    plug(5);
    plug(9);
    std::array<uint32_t, 2> ids = {kCanary, kCanary};
    // The span leaves room for one id, so only the first of the two pods is written and counted.
    EXPECT_EQ(enumeratePods(std::span(ids).first(1), kAllModels), 1);
    EXPECT_EQ(ids[0], 5u);
    EXPECT_EQ(ids[1], kCanary);
}

TEST_F(Discovery, PodTableFindsKnownPodsWithoutAnyRequest)
{
    auto five = plug(5);
    auto nine = plug(9);
    // Table indices follow the order pods are first seen: pod 5 gets 0 and pod 9 gets 1.
    EXPECT_EQ(InitializeWJPod(5), 0);
    EXPECT_EQ(InitializeWJPod(9), 1);
    five->clearRequestLog();
    nine->clearRequestLog();
    // A pod already in the table is made current again without a USB request to either device.
    EXPECT_EQ(InitializeWJPod(5), 0);
    EXPECT_TRUE(five->requestLog().empty());
    EXPECT_TRUE(nine->requestLog().empty());
    EXPECT_EQ(currentPod()->bcdDevice, 5);
    // An id with no plugged device gives 255.
    EXPECT_EQ(InitializeWJPod(6), 255);
}

// ClosePod deletes the current device; a table entry that pointed at it is
// opened afresh when its id comes again instead of reaching a freed object.
TEST_F(Discovery, ClosedTablePodsAreOpenedAgain)
{
    EXPECT_EQ(ClosePod(), 1) << "nothing current";
    auto pod = plug(5);
    EXPECT_EQ(InitializeWJPod(5), 0);
    std::weak_ptr<usb::UsbDevice> closed = currentPod();
    EXPECT_EQ(ClosePod(), 1);
    EXPECT_EQ(currentPod(), nullptr);
    // The weak pointer has expired, so no owner of the closed device object remains.
    EXPECT_TRUE(closed.expired());
    pod->clearRequestLog();
    EXPECT_EQ(InitializeWJPod(5), 0);
    // The reopen sends requests again, so the table entry was opened afresh rather than reused.
    EXPECT_FALSE(pod->requestLog().empty());
    ASSERT_NE(currentPod(), nullptr);
    EXPECT_TRUE(currentPod()->IsOpen());
}

TEST_F(Discovery, PodTableStopsAtEightyFiveEntries)
{
    for (uint16_t id = 1; id <= 86; ++id)
        plug(id);
    // Ids 1–85 take indices 0–84 in order; the 86th finds the table full and gets 255, while a
    // known id still finds its entry.
    for (uint32_t id = 1; id <= 85; ++id)
        ASSERT_EQ(InitializeWJPod(id), static_cast<int32_t>(id - 1));
    EXPECT_EQ(InitializeWJPod(86), 255);
    EXPECT_EQ(InitializeWJPod(85), 84);
}

class FixedClock final : public Clock {
public:
    // 4294967290 is 2^32 − 6, and the log prints it as −6, so the tick is written as a signed
    // 32-bit value.
    uint32_t tickMs() override { return 4294967290u; }
    void sleepMs(uint32_t) override {}
};

TEST_F(Discovery, LogIsWrittenOnlyWhenAskedFor)
{
    // The log files are named without a folder, so the test works in its own temporary folder and
    // returns to the old one at the end.
    const auto home = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / ("quelb_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    FixedClock fixed;
    setClock(&fixed);
    plug(5);

    EXPECT_EQ(InitializeQVPodMirel(5), 1);
    EXPECT_FALSE(std::filesystem::exists("logdll.txt"));
    // Creating logit.txt turns logging on for the calls that follow.
    std::ofstream("logit.txt").put('\n');
    EXPECT_EQ(InitializeWJSGPod(5), 0) << "product 20 is not the generator's model";
    EXPECT_FALSE(std::filesystem::exists("logdll.txt")) << "this variant never logs";
    // With logging on, this failing initialize writes the log-init line stamped with the fixed
    // tick.
    EXPECT_EQ(InitializeQVPodMirel(99), 0);
    std::ifstream log("logdll.txt");
    std::string content((std::istreambuf_iterator<char>(log)), {});
    EXPECT_EQ(content, "-6:  DLL: LogInit\n");

    // Restores the real clock and working folder so later tests are unaffected.
    setClock(nullptr);
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}

} // namespace

/*
 * Tests the quelbpod library calls against a simulated pod. SimPod plugs pod 5 and opens it before
 * each test, and closes it afterwards. Echo is an image behaviour that stores what arrives on 0x04
 * and returns it on 0x88. The tests download built images, move data over bulk endpoints, and
 * check what the simulator recorded: the request log, the EEPROM across an unplug, PWM duties and
 * outputs, and per-pod records that end with their pod.
 */
#include "access/pod_state.h"
#include "quelbpod/quelbpod.h"
#include "podsim/pwm.h"
#include "podsim/spi_slave.h"
#include "sim_fixture.h"

#include <array>
#include <new>

using namespace quelb::usb;
using quelb::firmware::ImageKind;

namespace {

// A kind the test later registers Echo for; before that, downloads of it run with no behaviour.
constexpr auto kEchoKind = static_cast<ImageKind>(200);

// A behaviour of the kind a later image adds: what comes in on 0x04 goes
// back out on 0x88.
class Echo final : public podsim::ImageBehaviour {
public:
    bool serves(uint8_t address) const override { return address == 0x04 || address == 0x88; }
    // Called for requests on the served addresses. An OUT on 0x04 is copied and completed at once.
    // The copy goes back on 0x88 as soon as an IN is pending there, whether that IN came first or
    // arrives later, and is then cleared so it is answered only once.
    void onRequest(podsim::Pod &pod, uint8_t address) override
    {
        if (address == 0x04) {
            const podsim::PendingTransfer *t = pod.pending(0x04);
            held_.assign(t->data, t->data + t->length);
            pod.completeOut(0x04);
        }
        if (!held_.empty() && pod.pending(0x88)) {
            pod.completeIn(0x88, held_);
            held_.clear();
        }
    }

private:
    std::vector<uint8_t> held_;
};

class SimPod : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        pod = plug(5);
        ASSERT_EQ(InitializeQVPodMirel(5), 1);
    }
    void TearDown() override
    {
        ClosePod();
        SimTest::TearDown();
    }
    int32_t download(ImageKind kind)
    {
        auto image = quelb::firmware::buildImage({{kind, 0}, "test"});
        return DownloadImage(image.data());
    }
    std::shared_ptr<podsim::Pod> pod;
};

TEST_F(SimPod, UnknownImagesLeaveThePodSilentAndRegisteredOnesAnswer)
{
    ASSERT_EQ(download(kEchoKind), 1);
    ASSERT_TRUE(pod->runningImage().has_value());
    UsbEndpoint *status = quelb::currentPod()->FindEndpoint(0x81);
    // A short timeout keeps the expected silent read from stalling the test.
    status->timeoutMs = 20;
    uint8_t byte = 0;
    uint32_t one = 1;
    EXPECT_FALSE(status->TransferSync(&byte, one)) << "no behaviour for the kind: silent";

    podsim::registerBehaviour(kEchoKind, [](podsim::Pod &, const quelb::firmware::ImageId &) {
        return std::make_unique<Echo>();
    });
    ASSERT_EQ(download(kEchoKind), 1);
    EXPECT_EQ(SingleCaptureStatus(), 0x55);
    uint8_t sent[] = {1, 2, 3};
    std::array<uint8_t, 3> back{};
    // Endpoint 4 written and endpoint 8 read reach Echo as addresses 0x04 and 0x88.
    EXPECT_EQ(BulkOut(4, 3, sent), 1);
    EXPECT_EQ(BulkIn(8, 3, back.data()), 1);
    EXPECT_EQ(back, (std::array<uint8_t, 3>{1, 2, 3}));

    // A buffer of zeros rather than a built image is still downloaded with result 1, and it leaves
    // the pod with no running image.
    std::vector<uint8_t> ram(8192, 0);
    ASSERT_EQ(DownloadImage(ram.data()), 1);
    EXPECT_FALSE(pod->runningImage().has_value());
}

TEST_F(SimPod, RequestLogKeepsTheNewestEntriesAndTheFirstBytes)
{
    ASSERT_EQ(SetMode(0), 1);
    pod->clearRequestLog();
    std::vector<uint8_t> states(6000, 0x0F);
    ASSERT_EQ(SetSignals(0xFF, 6000, states.data()), 1);
    auto log = pod->requestLog();
    ASSERT_EQ(log.size(), 3u); // mode block, transfer size, states
    EXPECT_EQ(log.back().dataLength, 6000u);
    // Only the first kLoggedDataBytes of the 6000 bytes are kept, while dataLength records the
    // full size.
    EXPECT_EQ(log.back().data.size(), podsim::kLoggedDataBytes);

    // Lowering the limit trims the existing log at once; later requests push out the oldest, so
    // the newest stays last.
    pod->setRequestLogLimit(2);
    EXPECT_EQ(pod->requestLog().size(), 2u);
    ASSERT_EQ(SetSignals(0xFF, 1, states.data()), 1);
    log = pod->requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back().dataLength, 1u);
}

TEST_F(SimPod, EepromSurvivesUnplugAndTheStatusByteNeedsARunningImage)
{
    uint8_t value[] = {0x42};
    WriteEEPROM(300, 1, value);
    // While unplugged, the status request reads 0xFF. Replugging the same Pod object and reopening
    // it shows that its EEPROM kept byte 300.
    sim->unplug(pod);
    EXPECT_EQ(SingleCaptureStatus(), 0xFF);
    sim->plug(pod);
    ClosePod();
    ASSERT_EQ(InitializeQVPodMirel(5), 1);
    EXPECT_FALSE(pod->runningImage().has_value()) << "a replugged pod starts without an image";
    uint8_t back = 0;
    ReadEEPROM(300, 1, &back);
    EXPECT_EQ(back, 0x42);
}

} // namespace

// Each 8-byte OUT on endpoint 1 is recorded as duties and adds an output with all eight lines
// driven; the 4-byte OUT is accepted but not recorded. The levels match a line being high for
// duties of 128 and up: 0,127,128,255,1,2,3,200 give bits 2, 3 and 7 (0b10001100), and raising
// duty 0 to 255 adds bit 0.
TEST_F(SimPod, PwmImageTakesEightDutiesAndDrivesTheLines)
{
    ASSERT_EQ(download(ImageKind::Pwm), 1);
    std::array<uint8_t, 8> duties{0, 127, 128, 255, 1, 2, 3, 200};
    EXPECT_EQ(BulkOut(1, 8, duties.data()), 1);
    std::array<uint8_t, 4> other{1, 2, 3, 4};
    EXPECT_EQ(BulkOut(1, 4, other.data()), 1) << "taken but not duties";
    duties[0] = 255;
    EXPECT_EQ(BulkOut(1, 8, duties.data()), 1);

    const auto received = podsim::pwmDutiesReceived(*pod);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].duties, (std::array<uint8_t, 8>{0, 127, 128, 255, 1, 2, 3, 200}));
    EXPECT_EQ(received[1].duties[0], 255);
    const auto outputs = pod->outputs();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].driveMask, 0xFF);
    EXPECT_EQ(outputs[0].levels, 0b10001100);
    EXPECT_EQ(outputs[1].levels, 0b10001101);

    ASSERT_EQ(download(ImageKind::Pwm), 1);
    EXPECT_TRUE(podsim::pwmDutiesReceived(*pod).empty()) << "a new start forgets the duties";
}

class SimPodsInOnePlace : public SimTest {};

TEST_F(SimPodsInOnePlace, WhatItsImagesReceivedGoesWithThePod)
{
    // Each pod is made in the same storage, as the heap may place a new pod
    // where a dropped one lived.
    alignas(podsim::Pod) static std::byte storage[sizeof(podsim::Pod)];
    const auto download = [](ImageKind kind) {
        auto image = quelb::firmware::buildImage({{kind, 0}, "test"});
        return DownloadImage(image.data());
    };
    for (const bool first : {true, false}) {
        // Placement new into the static storage, with a deleter that only runs the destructor,
        // since the storage is not heap memory.
        std::shared_ptr<podsim::Pod> pod(new (storage) podsim::Pod(podsim::DeviceSpec{}),
                                         [](podsim::Pod *dropped) { dropped->~Pod(); });
        sim->plug(pod);
        ASSERT_EQ(InitializeQVPodMirel(1), 1);
        if (first) {
            ASSERT_EQ(download(ImageKind::Spi), 1);
            std::array<uint8_t, 8> frame{1, 2, 3, 4, 5, 6, 1, 0x5A};
            ASSERT_EQ(BulkOut(2, 8, frame.data()), 1);
            ASSERT_EQ(download(ImageKind::Pwm), 1);
            std::array<uint8_t, 8> duties{};
            ASSERT_EQ(BulkOut(1, 8, duties.data()), 1);
            EXPECT_EQ(podsim::spiFramesReceived(*pod).size(), 1u) << "kept past the SPI image";
            EXPECT_EQ(podsim::pwmDutiesReceived(*pod).size(), 1u);
        } else {
            // The second pod sits at the first one's address, so empty records show they belong to
            // the Pod object's lifetime and not to its address.
            EXPECT_TRUE(podsim::spiFramesReceived(*pod).empty());
            EXPECT_TRUE(podsim::pwmDutiesReceived(*pod).empty());
        }
        ClosePod();
        sim->unplug(pod);
        const std::weak_ptr<podsim::Pod> dropped = pod;
        pod.reset();
        // The pod must be fully destroyed here, because the next round builds a new one in the
        // same storage.
        ASSERT_TRUE(dropped.expired());
    }
}

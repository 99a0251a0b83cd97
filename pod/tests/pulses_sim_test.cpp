/*
 * Exercises the pod library's pulse-train and SPI calls against a simulated pod plugged in as pod
 * 7, checking the bytes that reach the simulator, the lines it drives and the firmware image it
 * ends up running. The fixture plugs the pod in SetUp and reads back its request log, either
 * filtered by endpoint to get the data of each direct or buffered transfer, or as control requests
 * to count image starts. Pulse-train calls return 0 on success and 1 on failure, while TxRxSPI
 * returns 1 on success and 0 on failure. TearDown clears the static levels and closes the pod
 * before the base teardown.
 */
#include "podsim/spi_slave.h"
#include "quelbpod/quelbpod.h"
#include "scratch_directory.h"
#include "sim_fixture.h"

#include <fstream>

using podsim::Fault;
using quelb::firmware::ImageId;
using quelb::firmware::ImageKind;
using Bytes = std::vector<uint8_t>;

namespace {

class PulseTrainsAndSpi : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Pod 7 is the one every test addresses; calls on pod 99 find no pod.
        pod = plug(7);
    }
    void TearDown() override
    {
        // Levels are reset while the pod is still open, before ClosePod, since a test changes them
        // with SetStaticLevels.
        SetStaticLevels(0, 0, 0, 0);
        ClosePod();
        SimTest::TearDown();
    }

    // Returns the data of each direct or buffered transfer to one endpoint in log order; control
    // transfers never match, and clearRequestLog empties what this sees.
    std::vector<Bytes> sentOn(uint8_t address) const
    {
        std::vector<Bytes> sent;
        for (const auto &r : pod->requestLog())
            if ((r.code == quelb::usb::kDirectTransfer || r.code == quelb::usb::kBufferedTransfer) &&
                r.endpoint == address)
                sent.push_back(r.data);
        return sent;
    }
    // Images started on the pod: each release of the CPU after a download.
    size_t downloads() const
    {
        size_t count = 0;
        // Each comparison yields a bool, so every matching request adds exactly one.
        for (const auto &r : requestsOf(*pod, quelb::usb::kControlTransfer))
            count += r.request == 0xA0 && r.value == 0xE600 && r.data == Bytes{1};
        return count;
    }

    std::shared_ptr<podsim::Pod> pod;
};

TEST_F(PulseTrainsAndSpi, PulseTrainsPutTheirPatternOnTheLines)
{
    // Signal 0 gets two pulses and signal 1 one, each state held for 3 bytes: a base byte, then
    // both lines high, low, only signal 0 high, low, giving 1 + 4 × 3 = 13 bytes in a single
    // transfer.
    ASSERT_EQ(GeneratePulses(7, 2, 1, 0, 0, 0, 0, 0, 0, 3), 0);
    EXPECT_EQ(pod->runningImage(), (ImageId{ImageKind::StaticIoB, 20}));
    auto sent = sentOn(0x02);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x00, 0x03, 0x03, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00}));
    const auto outputs = pod->outputs();
    ASSERT_GE(outputs.size(), 13u);
    const auto &last = outputs.back();
    EXPECT_EQ(last.driveMask, 0xFF);
    // Thirteen states span twelve intervals, so 12 × 10000 ns separate the first and last of them.
    EXPECT_EQ(last.timeNs - outputs[outputs.size() - 13].timeNs, 12 * 10'000) << "one state per 10 us";

    pod->clearRequestLog();
    // With no pulses only the base byte is sent, and it carries the static level set here, so the
    // single byte is 0x80.
    SetStaticLevels(0, 0, 0, 1);
    ASSERT_EQ(Generate4Pulses(7, 0, 0, 0, 0, 9), 0);
    EXPECT_EQ(sentOn(0x02), std::vector<Bytes>{Bytes{0x80}});
}

TEST_F(PulseTrainsAndSpi, EachCallRunsOnItsOwnImageAndLoadsItOnlyWhenNeeded)
{
    ASSERT_EQ(GeneratePulses(7, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    ASSERT_EQ(Generate4Pulses(7, 1, 0, 0, 0, 1), 0);
    EXPECT_EQ(downloads(), 1u) << "both use the same image";

    ASSERT_EQ(GeneratePulses1us(7, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(pod->runningImage(), (ImageId{ImageKind::StaticIoB, 24}));
    uint8_t extra = 0;
    ASSERT_EQ(TxRxSPI(7, nullptr, nullptr, 0, 1, 2, 3, 4, 5, 6, &extra), 1);
    EXPECT_EQ(pod->runningImage(), (ImageId{ImageKind::Spi, 0}));
    ASSERT_EQ(GeneratePulses(7, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(pod->runningImage(), (ImageId{ImageKind::StaticIoB, 20}));
    // Four image starts: image 20 once for the first two calls, then image 24, the SPI image and
    // image 20 again, since each switch replaces the running image.
    EXPECT_EQ(downloads(), 4u);

    // Another activity's image replaces the pulse-train image behind the table's back.
    ASSERT_EQ(SetMode(0), 1);
    // The call still ends on image 20, so the image is loaded again after SetMode put another in
    // its place.
    ASSERT_EQ(GeneratePulses(7, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(pod->runningImage(), (ImageId{ImageKind::StaticIoB, 20}));
}

TEST_F(PulseTrainsAndSpi, PulseTrainFailuresReturnOne)
{
    EXPECT_EQ(GeneratePulses(99, 1, 0, 0, 0, 0, 0, 0, 0, 1), 1) << "no such pod";
    // 16384 pulses of width 1 need 1 + 2 × 16384 = 32769 bytes, over the 32767 one transfer
    // allows; neither refused call sends anything.
    EXPECT_EQ(GeneratePulses(7, 16384, 0, 0, 0, 0, 0, 0, 0, 1), 1) << "longer than one transfer";
    EXPECT_TRUE(sentOn(0x02).empty());

    Fault fault;
    fault.kind = Fault::Kind::Fail;
    fault.endpoint = 0x02;
    // With the fault in place transfers on endpoint 0x02 fail, which the call reports as 1.
    pod->addFault(fault);
    EXPECT_EQ(GeneratePulses(7, 1, 0, 0, 0, 0, 0, 0, 0, 1), 1) << "the transfer failed";
}

TEST_F(PulseTrainsAndSpi, SpiFrameAndItsReply)
{
    ScratchDirectory directory;
    // An unusable spi.bix in the working directory does not stop the SPI call from succeeding.
    std::ofstream("spi.bix", std::ios::binary) << "not an image";

    Bytes tx{0x11, 0x22, 0x33};
    Bytes rx(3, 0xEE);
    uint8_t extra = 0;
    // Only the low byte of 0x1A1 reaches the frame; rx gets the simulated reply, the sent bytes
    // one place late after a leading 0x00, and the byte left over, 0x33, lands in extra.
    ASSERT_EQ(TxRxSPI(7, tx.data(), rx.data(), 3, 0x1A1, 2, 3, 4, 5, 6, &extra), 1);
    EXPECT_EQ(rx, (Bytes{0x00, 0x11, 0x22}));
    EXPECT_EQ(extra, 0x33);

    ASSERT_EQ(TxRxSPI(7, nullptr, nullptr, 0, 9, 8, 7, 6, 5, 4, &extra), 1);
    EXPECT_EQ(extra, 0x33) << "the reply's first byte";

    Bytes big(501, 0x55), bigReply(501);
    // 501 bytes are refused with 0 before any frame is sent.
    EXPECT_EQ(TxRxSPI(7, big.data(), bigReply.data(), 501, 0, 0, 0, 0, 0, 0, &extra), 0);

    const auto frames = podsim::spiFramesReceived(*pod);
    ASSERT_EQ(frames.size(), 2u) << "nothing sent for 501 bytes";
    // A frame is the six header arguments, a length byte, then the transmitted bytes.
    EXPECT_EQ(frames[0], (Bytes{0xA1, 2, 3, 4, 5, 6, 3, 0x11, 0x22, 0x33}));
    EXPECT_EQ(frames[1], (Bytes{9, 8, 7, 6, 5, 4, 0}));
}

TEST_F(PulseTrainsAndSpi, SpiFailsWithoutAPodOrWhenTheReplyFails)
{
    uint8_t extra = 0;
    // SPI failures return 0, unlike the pulse-train calls; the fault on endpoint 0x86 makes the
    // reply fail.
    EXPECT_EQ(TxRxSPI(99, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, &extra), 0);
    Fault fault;
    fault.kind = Fault::Kind::Fail;
    fault.endpoint = 0x86;
    pod->addFault(fault);
    EXPECT_EQ(TxRxSPI(7, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, &extra), 0);
}

} // namespace

/*
 * Runs the library's pod calls against a simulated USB pod. SetUp plugs pod 5, initializes the
 * library on it and clears the request log, so each test inspects only the requests its own calls
 * made. ramWrites reduces vendor request 0xA0 to value and length pairs, sentOn collects bulk OUT
 * data per endpoint, and addFault makes chosen requests fail, hold or return short replies.
 * TearDown closes the pod before the simulator is torn down. The tests cover image downloads, mode
 * and signal blocks, EEPROM access through the service image, raw control and bulk calls, and what
 * every call returns without an open pod.
 */
#include "access/pod_io.h"
#include "quelbfirmware/builtin_images.h"
#include "quelbpod/quelbpod.h"
#include "sim_fixture.h"

#include <array>
#include <filesystem>
#include <fstream>

using namespace quelb;
using podsim::Fault;
using quelb::firmware::ImageKind;
using quelb::firmware::kBuiltinImages;

namespace {

// One 0xA0 request as the log records it: its value field, which the tests use as the RAM offset,
// and its data length.
struct Write {
    uint16_t value;
    uint32_t length;
    // The defaulted operator== lets whole vectors of writes compare in EXPECT_EQ.
    bool operator==(const Write &) const = default;
};

class PodIo : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        pod = plug(5);
        ASSERT_EQ(InitializeQVPodMirel(5), 1);
        pod->clearRequestLog();
    }
    void TearDown() override
    {
        // Tests that have already closed the pod themselves reach this second ClosePod as well.
        ClosePod();
        SimTest::TearDown();
    }

    // Vendor requests of one code on endpoint 0, in order.
    std::vector<podsim::LoggedRequest> vendor(uint8_t request) const
    {
        std::vector<podsim::LoggedRequest> found;
        // requestsOf narrows the log to control transfers; this picks out one request code and
        // keeps the order.
        for (const auto &r : requestsOf(*pod, usb::kControlTransfer))
            if (r.request == request)
                found.push_back(r);
        return found;
    }
    std::vector<Write> ramWrites() const
    {
        std::vector<Write> writes;
        for (const auto &r : vendor(0xA0))
            writes.push_back({r.value, r.dataLength});
        return writes;
    }
    // OUT data sent on a bulk endpoint, one entry per transfer.
    std::vector<std::vector<uint8_t>> sentOn(uint8_t address) const
    {
        std::vector<std::vector<uint8_t>> sent;
        // Direct and buffered transfers both count, so the checks do not depend on which path the
        // library takes.
        for (const auto &r : pod->requestLog())
            if ((r.code == usb::kDirectTransfer || r.code == usb::kBufferedTransfer) && r.endpoint == address)
                sent.push_back(r.data);
        return sent;
    }
    // Image numbers are 1-based, like builtinImage, so number n reads entry n - 1.
    std::optional<firmware::ImageId> builtinId(int number) const { return kBuiltinImages[number - 1].id; }

    std::shared_ptr<podsim::Pod> pod;
};

// 8192 bytes in 512-byte chunks: 16 writes at offsets 0, 512, ..., 7680.
std::vector<Write> chunkSequence()
{
    std::vector<Write> chunks;
    for (uint16_t offset = 0; offset < 8192; offset += 512)
        chunks.push_back({offset, 512});
    return chunks;
}

// A full download is the 0xE600 write, the 16 chunks and 0xE600 again, 18 writes in all.
std::vector<Write> downloadSequence()
{
    std::vector<Write> expected = {{0xE600, 1}};
    for (const Write &chunk : chunkSequence())
        expected.push_back(chunk);
    expected.push_back({0xE600, 1});
    return expected;
}

TEST_F(PodIo, DownloadImageWritesSixteenChunksBetweenTheResets)
{
    std::vector<uint8_t> image(firmware::builtinImage(29), firmware::builtinImage(29) + 8192);
    EXPECT_EQ(DownloadImage(image.data()), 1);
    EXPECT_EQ(ramWrites(), downloadSequence());
    const auto writes = vendor(0xA0);
    // The write before the chunks carries 1 and the one after carries 0; writes[1], the first
    // chunk, goes as a vendor OUT request (type 0x40) with a 10-second timeout.
    EXPECT_EQ(writes.front().data, std::vector<uint8_t>{1});
    EXPECT_EQ(writes.back().data, std::vector<uint8_t>{0});
    EXPECT_EQ(writes[1].requestType, 0x40);
    EXPECT_EQ(writes[1].timeoutSeconds, 10u);
    EXPECT_EQ(pod->runningImage(), builtinId(29));
    // After a download, the status reads 0x55 once and 0 on the next read.
    EXPECT_EQ(SingleCaptureStatus(), 0x55);
    EXPECT_EQ(SingleCaptureStatus(), 0);
}

// Any failed step fails the download; a partly written image is never run.
TEST_F(PodIo, DownloadImageFailsOnAnyFailedStep)
{
    const struct {
        const char *what;
        int value;
        size_t writes;
    } cases[] = {{"hold", 0xE600, 1}, {"middle chunk", 0x0400, 17}, {"last chunk", 0x1E00, 17}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pod->clearRequestLog();
        pod->clearFaults();
        pod->addFault({.kind = Fault::Kind::Fail, .request = 0xA0, .value = c.value});
        EXPECT_EQ(DownloadImage(const_cast<uint8_t *>(firmware::builtinImage(1))), 0);
        EXPECT_EQ(ramWrites().size(), c.writes);
        EXPECT_FALSE(pod->runningImage().has_value());
    }
    // The closing write never went out, so the simulated CPU is still held.
    EXPECT_TRUE(pod->cpuHeld());
}

TEST_F(PodIo, DownloadFileSendsWholeChunksOfAtMostOneImage)
{
    // The process id in the name keeps separate test runs from sharing a folder.
    const auto dir = std::filesystem::temp_directory_path() / ("quelb_io_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const struct {
        const char *name;
        long size; // -1: no such file
        int32_t result;
        std::vector<Write> writes;
    } cases[] = {
        {"small", 1000, 1, {{0, 512}, {512, 512}}},
        {"whole", 8192, 1, chunkSequence()},
        {"oversized", 9000, 0, {}},
        {"empty", 0, 0, {}},
        {"missing", -1, 0, {}},
    };
    // Files are filled with 0x5A; 1000 bytes round up to two 512-byte chunks. Unlike a
    // DownloadImage or DownloadFirmware download, DownloadFile sends no 0xE600 writes around the
    // chunks.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        if (c.size >= 0)
            std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(c.size), '\x5A');
        pod->clearRequestLog();
        EXPECT_EQ(DownloadFile(const_cast<char *>(path.c_str())), c.result);
        EXPECT_EQ(ramWrites(), c.writes);
    }
    pod->clearRequestLog();
    ASSERT_EQ(DownloadFile(const_cast<char *>((dir / "small").c_str())), 1);
    // The second chunk covers bytes 512..1023 of a 1000-byte file: index 487 is byte 999, the last
    // one, and index 488 lies past the end.
    const auto second = vendor(0xA0).at(1).data;
    EXPECT_EQ(second[487], 0x5A);
    EXPECT_EQ(second[488], 0) << "bytes past the end of the file are zero";
    std::filesystem::remove_all(dir);
}

TEST_F(PodIo, DownloadFirmwareTakesRelativeNamesFromTheProgramsFolder)
{
    // The tests run from build/tests; the image files lie in build/bin.
    char name[] = "../bin/pwm.bix";
    EXPECT_EQ(DownloadFirmware(name), 1);
    ASSERT_TRUE(pod->runningImage().has_value());
    EXPECT_EQ(pod->runningImage()->kind, ImageKind::Pwm);
    // Unlike DownloadFile, DownloadFirmware begins with the 0xE600 write.
    EXPECT_EQ(ramWrites().front(), (Write{0xE600, 1}));

    char missing[] = "no-such.bix";
    EXPECT_EQ(DownloadFirmware(missing), 0);
    EXPECT_TRUE(pod->cpuHeld()) << "a failed file download leaves the 8051 held";
}

TEST_F(PodIo, OlderChipUsesItsOwnCpuRegister)
{
    // A second simulated pod, id 6, built as the older chip; InitializeQVPodMirel(6) makes it the
    // library's pod.
    podsim::DeviceSpec spec;
    spec.podId = 6;
    spec.olderChip = true;
    auto older = sim->plug(spec);
    ASSERT_EQ(InitializeQVPodMirel(6), 1);
    char name[] = "../bin/counter3.bix";
    EXPECT_EQ(DownloadFXFirmware(name), 1);
    EXPECT_EQ(older->runningImage(), (firmware::ImageId{ImageKind::Counter, 3}));
    // With 0xA0 failing, Reset8051 returns 4, the same value it gives with no open pod.
    EXPECT_EQ(ResetFX8051(1), 1);
    EXPECT_TRUE(older->cpuHeld());
    older->addFault({.kind = Fault::Kind::Fail, .request = 0xA0});
    EXPECT_EQ(Reset8051(0), 4);
}

TEST_F(PodIo, SetModeChoosesTheStaticImage)
{
    const struct {
        int32_t flags;
        int image; // 0: none loaded
    } cases[] = {{0, 29}, {128, 30}, {130, 30}, {2, 31}, {23, 27}, {27, 28}, {1, 17},
                 {17, 21}, {3, 22},  {29, 0},   {21, 0}, {31, 0}};
    // All cases run in order on one pod, so a case's result can depend on the image the case
    // before it left running.
    for (const auto &c : cases) {
        pod->clearRequestLog();
        const int32_t ready = SetMode(c.flags);
        if (c.image) {
            EXPECT_EQ(ready, 1) << c.flags;
            EXPECT_EQ(pod->runningImage(), builtinId(c.image)) << c.flags;
            // Loading a new image costs the same 18-write sequence as DownloadImage.
            EXPECT_EQ(ramWrites(), downloadSequence()) << c.flags;
        } else {
            // The image loaded before said ready once already.
            EXPECT_EQ(ready, 0) << c.flags;
            EXPECT_TRUE(ramWrites().empty()) << c.flags;
        }
    }
}

TEST_F(PodIo, SetModeGivesUpAfterTwoSilentReads)
{
    // times = -1 applies the hold to every read on 0x81, so no reply ever comes.
    pod->addFault({.kind = Fault::Kind::Hold, .endpoint = 0x81, .times = -1});
    EXPECT_EQ(SetMode(0), 0);
    size_t reads = 0;
    for (const auto &r : pod->requestLog())
        reads += (r.code == usb::kDirectTransfer && r.endpoint == 0x81);
    EXPECT_EQ(reads, 2u);
    // Each of the two silent reads is followed by an abort of its pipe.
    EXPECT_EQ(requestsOf(*pod, usb::kAbortPipe).size(), 2u);
}

TEST_F(PodIo, SetSignalsSendsTheModeBlockOnlyWhenTheModeChanges)
{
    ASSERT_EQ(SetMode(0), 1);
    uint8_t states[] = {1, 2, 3};
    using Block = std::vector<uint8_t>;
    // Each call sends count bytes of states on 0x02; a mode block goes to 0x01 only when the mode
    // differs from the one last sent.
    EXPECT_EQ(SetSignals(0, 1, states), 1) << "mode 0 is already the known mode";
    EXPECT_EQ(SetSignals(0xFF, 3, states), 1);
    EXPECT_EQ(SetSignals(0xFF, 1, states), 1);
    // Only the switch to 0xFF sends a mode block, as three bytes: the mode, then 0, 0.
    EXPECT_EQ(sentOn(0x01), (std::vector<Block>{{0xFF, 0, 0}}));
    EXPECT_EQ(sentOn(0x02), (std::vector<Block>{{1}, {1, 2, 3}, {1}}));

    ASSERT_EQ(SetMode(0), 1);
    pod->clearRequestLog();
    EXPECT_EQ(SetSignals(0xFF, 1, states), 1);
    EXPECT_EQ(sentOn(0x01).size(), 1u) << "SetMode forgets the mode";

    // A failed mode block is sent again next time.
    pod->clearRequestLog();
    pod->addFault({.kind = Fault::Kind::Fail, .endpoint = 0x01});
    // The failed mode block fails the call and leaves the mode unknown, so the second call sends
    // it again; only that second call's states reach 0x02.
    EXPECT_EQ(SetSignals(3, 1, states), 0);
    EXPECT_EQ(SetSignals(3, 1, states), 1);
    EXPECT_EQ(sentOn(0x01), (std::vector<Block>{{3, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(sentOn(0x02).size(), 1u);

    pod->clearRequestLog();
    std::vector<uint8_t> tooMany(0x8000);
    // 0x8000 states are refused before any request is made.
    EXPECT_EQ(SetSignals(3, 0x8000, tooMany.data()), 0);
    EXPECT_TRUE(pod->requestLog().empty());
}

TEST_F(PodIo, GetSignalsReadsTheLinesAfterEveryEarlierState)
{
    ASSERT_EQ(SetMode(0), 1);
    pod->setLine(4, podsim::constantLevel(false));
    uint8_t states[] = {0x0A, 0x05};
    ASSERT_EQ(SetSignals(0x0F, 2, states), 1);
    std::array<uint8_t, 300> readings;
    readings.fill(0xAA);
    pod->clearRequestLog();
    EXPECT_EQ(GetSignals(0x0F, 300, readings.data()), 1);
    // GetSignals sends one three-byte block on 0x01, starting with the mask.
    EXPECT_EQ(sentOn(0x01), (std::vector<std::vector<uint8_t>>{{0x0F, 1, 44}}));
    // Lines 0-3 driven to the last state, 4 held low outside, 5-7 pulled up.
    EXPECT_EQ(readings[0], 0xE5);
    EXPECT_EQ(readings[299], 0xE5);

    // Line 1 (driven low) wired back to the released line 6.
    pod->wire(1, 6);
    EXPECT_EQ(GetSignals(0x0F, 1, readings.data()), 1);
    EXPECT_EQ(readings[0], 0xA5);

    const auto outputs = pod->outputs();
    ASSERT_GE(outputs.size(), 2u);
    // The pod's last recorded output has levels 0x05, from the last state, and drive mask 0x0F.
    EXPECT_EQ(outputs.back().levels, 0x05);
    EXPECT_EQ(outputs.back().driveMask, 0x0F);
}

TEST_F(PodIo, GetSignalsRefusesOversizedAndZeroesAShortReply)
{
    ASSERT_EQ(SetMode(0), 1);
    std::vector<uint8_t> readings(65537, 0xAA);
    pod->clearRequestLog();
    // 65537 readings are refused without any request being made.
    EXPECT_EQ(GetSignals(0, 65537, readings.data()), 0);
    EXPECT_TRUE(pod->requestLog().empty());

    pod->addFault({.kind = Fault::Kind::Short, .endpoint = 0x86, .bytes = 100});
    EXPECT_EQ(GetSignals(0, 300, readings.data()), 1);
    // The short reply fills readings 0..99 and the rest up to 299 is zeroed; index 300 keeps 0xAA.
    EXPECT_EQ(readings[99], 0xFF);
    EXPECT_EQ(readings[100], 0);
    EXPECT_EQ(readings[300], 0xAA) << "nothing past the length asked for";

    pod->addFault({.kind = Fault::Kind::Fail, .endpoint = 0x86});
    EXPECT_EQ(GetSignals(0, 1, readings.data()), 0);
}

TEST_F(PodIo, EepromRoundTripThroughTheServiceImage)
{
    std::array<uint8_t, 16> calibration{};
    // ReadEEPROM returns 0 on success, and without the service image running it first loads
    // builtin image 16.
    EXPECT_EQ(ReadEEPROM(96, 16, calibration.data()), 0);
    const std::array<uint8_t, 16> defaults = {0, 0, 0x14, 0, 0, 0, 0x14, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x80};
    EXPECT_EQ(calibration, defaults);
    EXPECT_EQ(pod->runningImage(), builtinId(16));

    uint8_t written[] = {1, 2, 3, 4};
    // WriteEEPROM also returns 0 on success; the read after SetMode still gets back the bytes
    // written before it.
    EXPECT_EQ(WriteEEPROM(200, 4, written), 0);
    ASSERT_EQ(SetMode(0), 1);
    std::array<uint8_t, 4> back{};
    EXPECT_EQ(ReadEEPROM(200, 4, back.data()), 0);
    EXPECT_EQ(back, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    // Address 200 plus 3 is the last of the four bytes written.
    EXPECT_EQ(pod->eepromContents()[203], 4);
}

TEST_F(PodIo, EepromRequestsFailCleanly)
{
    std::array<uint8_t, 4> buffer;
    ASSERT_EQ(SetMode(0), 1);
    EXPECT_EQ(VendorControlIn(96, 0, 4, buffer.data()), 4) << "only the service image answers 0xA2";
    EXPECT_EQ(VendorControlOut(0x10000, 0, 4, buffer.data()), 4) << "address wider than the request";

    pod->addFault({.kind = Fault::Kind::Fail, .request = 0xA2});
    buffer.fill(0xAA);
    EXPECT_EQ(ReadEEPROM(96, 4, buffer.data()), 0);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{})) << "a failed read leaves zeros";

    // Even with the pod unplugged, a failed read zero-fills the buffer.
    sim->unplug(pod);
    buffer.fill(0xAA);
    EXPECT_EQ(ReadEEPROM(96, 4, buffer.data()), 0);
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{}));
}

TEST_F(PodIo, ControlCallsTakeIndexBeforeValue)
{
    uint8_t data[] = {9, 8, 7, 6};
    // ControlOut and ControlIn take the request, then the index, then the value; request 0xA0 at
    // value 0x1000 stores 4 bytes that read back unchanged.
    EXPECT_EQ(ControlOut(0xA0, 0, 0x1000, 4, data), 1);
    std::array<uint8_t, 4> back{};
    EXPECT_EQ(ControlIn(0xA0, 0, 0x1000, 4, back.data()), 1);
    EXPECT_EQ(back, (std::array<uint8_t, 4>{9, 8, 7, 6}));
    // Request 0xB5 fails but is still logged, and its index 7 and value 9 confirm the argument
    // order.
    EXPECT_EQ(ControlOut(0xB5, 7, 9, 0, nullptr), 0) << "nothing serves request 0xB5";
    const auto b5 = vendor(0xB5);
    ASSERT_EQ(b5.size(), 1u);
    EXPECT_EQ(b5[0].index, 7);
    EXPECT_EQ(b5[0].value, 9);
}

TEST_F(PodIo, BulkCallsReachOnlyOfferedEndpoints)
{
    ASSERT_EQ(SetMode(0), 1);
    uint8_t block[] = {0, 0, 1};
    uint8_t reading = 0;
    // The bulk calls take endpoint numbers, with IN n meaning address 0x80 | n; endpoints 3 and
    // 0x82 are not offered, 4 exists but the static image does not serve it, and 1 and 6 work.
    EXPECT_EQ(BulkOut(3, 3, block), 0);
    EXPECT_EQ(BulkIn(2, 1, &reading), 0) << "0x82 is not an endpoint of the pod";
    EXPECT_EQ(BulkOut(4, 3, block), 0) << "the static image does not serve 0x04";
    EXPECT_EQ(BulkOut(1, 3, block), 1);
    EXPECT_EQ(BulkIn(6, 1, &reading), 1);
    EXPECT_EQ(reading, 0xFF);
}

TEST_F(PodIo, EveryCallFailsWithoutAnOpenPod)
{
    ClosePod();
    uint8_t buffer[8] = {};
    // Without a pod, Reset8051 and VendorControlIn return 4, SingleCaptureStatus returns 0xFF, and
    // the other calls return 0; null pointers are refused the same way.
    EXPECT_EQ(Reset8051(1), 4);
    EXPECT_EQ(DownloadImage(buffer), 0);
    EXPECT_EQ(VendorControlIn(0, 0, 1, buffer), 4);
    EXPECT_EQ(ControlIn(0xA0, 0, 0, 1, buffer), 0);
    EXPECT_EQ(ReadEEPROM(0, 8, buffer), 0);
    EXPECT_EQ(SetMode(0), 0);
    EXPECT_EQ(SetSignals(1, 1, buffer), 0);
    EXPECT_EQ(GetSignals(1, 1, buffer), 0);
    EXPECT_EQ(BulkOut(1, 1, buffer), 0);
    EXPECT_EQ(SingleCaptureStatus(), 0xFF);
    EXPECT_EQ(DownloadImage(nullptr), 0);
    EXPECT_EQ(DownloadFile(nullptr), 0);
}

// Initialize reports 1 even when the switch to the streaming setting fails;
// the calls that need its endpoints then fail instead of crashing.
TEST_F(PodIo, MissingStreamingEndpointsFailTheCalls)
{
    ClosePod();
    auto other = plug(8);
    // Failing every kSetAltSetting leaves the pod in alternate setting 0, which lacks the
    // streaming endpoints.
    other->addFault({.kind = Fault::Kind::Fail, .code = usb::kSetAltSetting, .times = -1});
    ASSERT_EQ(InitializeQVPodMirel(8), 1);
    EXPECT_EQ(other->altSetting(), 0);
    uint8_t buffer[4] = {};
    EXPECT_EQ(SetMode(0), 0);
    EXPECT_EQ(SetSignals(1, 1, buffer), 0);
    EXPECT_EQ(GetSignals(1, 1, buffer), 0);
    EXPECT_EQ(BulkIn(6, 1, buffer), 0);
    EXPECT_EQ(SingleCaptureStatus(), 0xFF);
}

} // namespace

/*
 * Tests the USB layer against the simulated pod from the fixture. The layer is checked on header
 * byte layout, opening and cached descriptors, string and configuration parsing, driver-version
 * transfer selection, timeouts, aborts, and per-slot asynchronous results. Most cases follow one
 * order. They plug a DeviceSpec, construct a UsbDevice, which the cases expect to open the first
 * pod on its own, then switch to alt setting 1 to expose the bulk endpoints. Next, runImage loads
 * firmware over endpoint 0 before touching 0x81, 0x01 or 0x86. Results are checked through the
 * pod's request log, its injected faults, and the counts left in the endpoints.
 */
#include "sim_fixture.h"
#include "usb/transfer_header.h"

#include <array>

using namespace quelb::usb;
using podsim::DeviceSpec;
using podsim::Fault;

namespace {

// Writes an image into the pod's RAM through endpoint 0 and lets it run.
void runImage(UsbDevice &device, quelb::firmware::ImageKind kind)
{
    auto image = quelb::firmware::buildImage({{kind, 0}, "test"});
    ControlEndpoint &ep0 = *device.controlEndpoint();
    ep0.request = 0xA0;
    ep0.index = 0;
    // The same address at value 0xE600 gets hold (1) before the upload and run (0) after it, so
    // the image is written while that byte is 1.
    uint8_t hold = 1, run = 0;
    uint32_t one = 1;
    ep0.value = 0xE600;
    ASSERT_TRUE(ep0.Write(&hold, one));
    // The chunk offset travels in value, so each chunk lands at its own address. An image of 1025
    // to 1536 bytes is written at 0, 512 and 1024.
    for (uint32_t offset = 0; offset < image.size(); offset += 512) {
        uint32_t n = 512;
        ep0.value = static_cast<uint16_t>(offset);
        ASSERT_TRUE(ep0.Write(image.data() + offset, n));
    }
    ep0.value = 0xE600;
    // The length is passed as a variable that a transfer may overwrite with its moved count, so it
    // is set back to 1 before being reused.
    one = 1;
    ASSERT_TRUE(ep0.Write(&run, one));
}

TEST(TransferHeader, FieldsSitAtTheirOffsetsLittleEndian)
{
    TransferHeader h;
    h.requestType = 0xC0;
    h.request = 0xA2;
    h.value = 0x1234;
    h.index = 0x5678;
    h.length = 0x9ABC;
    h.timeoutSeconds = 0x0A0B0C0D;
    h.endpointAddress = 0x86;
    h.requestStatus = 0x11223344;
    h.usbStatus = 0x55667788;
    h.packetRecordOffset = 38;
    h.packetRecordLength = 0x10;
    h.dataOffset = 0x36;
    h.dataLength = 0x01020304;
    // The header serialises to 38 bytes. requestType, request, value, index and length take bytes
    // 0 to 7, and timeoutSeconds takes 8 to 11. Byte 12 stays zero, and endpointAddress sits at
    // 13. The four 32-bit fields run from 14 to 29, then dataOffset takes 30 to 33 and dataLength
    // 34 to 37, all least significant byte first.
    std::array<uint8_t, 38> bytes{};
    h.write(bytes.data());
    const std::array<uint8_t, 38> expected = {
        0xC0, 0xA2, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x0D, 0x0C, 0x0B, 0x0A, 0x00,
        0x86, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 38,   0,    0,    0,
        0x10, 0,    0,    0,    0x36, 0,    0,    0,    0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(bytes, expected);
    // read must invert write, checked on the first and last multi-byte fields.
    const TransferHeader back = TransferHeader::read(bytes.data());
    EXPECT_EQ(back.dataLength, 0x01020304u);
    EXPECT_EQ(back.usbStatus, 0x55667788u);
}

using UsbLayer = SimTest;

TEST_F(UsbLayer, OpenFailsForAnIndexPastThePresentInterfaces)
{
    {
        // With nothing plugged, construction leaves the device closed and Open(0) finds nothing.
        UsbDevice none;
        EXPECT_FALSE(none.IsOpen());
        EXPECT_FALSE(none.Open(0));
    }
    // plug takes bcdDevice first, so the index chosen by Open can be identified by bcdDevice
    // afterwards.
    plug(5);
    plug(9);
    UsbDevice device;
    EXPECT_EQ(device.CountDevices(), 2);
    // Indices count from 0 over present pods, so with two plugged, 2 is past the end and 1 is the
    // second pod.
    EXPECT_FALSE(device.Open(2));
    EXPECT_TRUE(device.Open(1));
    EXPECT_EQ(device.bcdDevice, 9);
}

TEST_F(UsbLayer, DescriptorsAreCachedAndAltSettingZeroHasNoBulkEndpoints)
{
    plug(7, 19);
    UsbDevice device;
    ASSERT_TRUE(device.IsOpen());
    EXPECT_EQ(device.vendorId, makerVendorId());
    EXPECT_EQ(device.productId, 19);
    EXPECT_EQ(device.bcdDevice, 7);
    EXPECT_EQ(device.maxPacketSize0, 64);
    EXPECT_EQ(device.product, u"measurement pod");
    EXPECT_EQ(device.languageId, 0x0409);
    // Alt setting 0 yields only the control endpoint in slot 0, so neither bulk pointer nor 0x86
    // resolves.
    EXPECT_EQ(device.EndpointCount(), 1);
    EXPECT_EQ(device.bulkIn, nullptr);
    EXPECT_EQ(device.FindEndpoint(0x86), nullptr);

    // Switching to alt 1 rebuilds the endpoint list to 7 slots and fills the bulkIn and bulkOut
    // shortcuts.
    EXPECT_TRUE(device.SetAltSetting(1));
    EXPECT_EQ(device.EndpointCount(), 7);
    ASSERT_NE(device.FindEndpoint(0x86), nullptr);
    EXPECT_EQ(device.bulkIn->bEndpointAddress, 0x81);
    EXPECT_EQ(device.bulkOut->bEndpointAddress, 0x01);
    EXPECT_EQ(device.FindEndpoint(0x86)->maxPacketSize, 512);
}

TEST_F(UsbLayer, LanguageIdPrefersUsEnglish)
{
    const struct {
        std::vector<uint16_t> list;
        uint16_t language;
    } cases[] = {{{0x0407, 0x0409}, 0x0409}, {{0x0407, 0x0411}, 0x0407}, {{}, 0}};
    for (const auto &c : cases) {
        DeviceSpec spec;
        spec.languages = c.list;
        auto pod = sim->plug(spec);
        UsbDevice device;
        EXPECT_EQ(device.languageId, c.language);
        // Each pod is unplugged so the next default-constructed device opens the next case's pod.
        sim->unplug(pod);
    }
}

TEST_F(UsbLayer, StringOfLengthTwoIsEmptyAndOversizedLengthsAreCut)
{
    DeviceSpec spec;
    // A descriptor whose length byte is 2 holds only its header, so its string decodes as empty.
    spec.stringDescriptors[2] = {2, 3};
    // Claims 200 bytes but the device returns 6: only what came back is used.
    spec.stringDescriptors[1] = {200, 3, 'a', 0, 'b', 0};
    sim->plug(spec);
    UsbDevice device;
    EXPECT_TRUE(device.product.empty());
    EXPECT_EQ(device.manufacturer, u"ab");
}

TEST_F(UsbLayer, FindEndpointZeroWorksWithoutAConfiguration)
{
    DeviceSpec spec;
    // The configuration declares zero interfaces, so opening fails and no endpoint slots are
    // built.
    spec.configDescriptor = {9, 2, 9, 0, 0, 1, 0, 0x80, 50};
    sim->plug(spec);
    UsbDevice device;
    EXPECT_FALSE(device.Open(0));
    EXPECT_EQ(device.EndpointCount(), 0);
    // Address 0 still resolves to the control endpoint, which exists apart from any configuration.
    ASSERT_NE(device.FindEndpoint(0), nullptr);
    EXPECT_EQ(device.FindEndpoint(0), device.controlEndpoint());
    EXPECT_EQ(device.FindEndpoint(0x81), nullptr);
}

// Configuration bytes from the device steer the walk: it must end on a zero
// length, never run past what came back, and skip foreign descriptors.
TEST_F(UsbLayer, MalformedConfigurationsParseWithinBounds)
{
    // Builds a 9-byte configuration header with the body appended, then patches byte 2 with the
    // total size so only the body's own lengths can misdirect the walk.
    auto config = [](std::vector<uint8_t> body) {
        std::vector<uint8_t> d = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
        d.resize(9 + body.size());
        std::copy(body.begin(), body.end(), d.begin() + 9);
        d[2] = static_cast<uint8_t>(d.size());
        return d;
    };
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> endpoints; // addresses in slots 1.. of alt 0
    } cases[] = {
        {"class descriptor between endpoints",
         config({9, 4, 0, 0, 2, 0xFF, 0, 0, 0, 7, 5, 0x81, 2, 64, 0, 0, 5, 0x24, 1, 2, 3, 7, 5, 0x02, 2, 64, 0, 0}),
         {0x81, 0x02}},
        {"zero length ends the walk", config({9, 4, 0, 0, 2, 0xFF, 0, 0, 0, 7, 5, 0x81, 2, 64, 0, 0, 0, 0, 0}),
         {0x81}},
        {"length past the end", config({9, 4, 0, 0, 1, 0xFF, 0, 0, 0, 60, 5, 0x81, 2, 64, 0, 0}), {}},
        {"zero length before any interface", config({0, 4, 9, 4, 0, 0, 1, 0xFF, 0, 0, 0}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSpec spec;
        spec.configDescriptor = c.bytes;
        auto pod = sim->plug(spec);
        UsbDevice device;
        std::vector<uint8_t> found;
        // Slot 0 is the control endpoint, so only slots from 1 hold parsed bulk endpoints, and
        // empty slots are skipped.
        for (int slot = 1; slot < device.EndpointCount(); ++slot)
            if (device.endpointList[slot])
                found.push_back(device.endpointList[slot]->bEndpointAddress);
        EXPECT_EQ(found, c.endpoints);
        sim->unplug(pod);
    }
}

TEST_F(UsbLayer, DriverVersionChoosesDirectOrBufferedTransfers)
{
    const struct {
        std::optional<uint32_t> version;
        uint32_t code;
    } cases[] = {{0x01050500, kDirectTransfer}, {0x010504FF, kBufferedTransfer}, {std::nullopt, kBufferedTransfer}};
    for (const auto &c : cases) {
        DeviceSpec spec;
        spec.driverVersion = c.version;
        auto pod = sim->plug(spec);
        UsbDevice device;
        device.SetAltSetting(1);
        // An absent version is stored as 0.
        EXPECT_EQ(device.driverVersion, c.version.value_or(0));
        runImage(device, quelb::firmware::ImageKind::StaticIo);
        uint8_t status = 0;
        uint32_t length = 1;
        EXPECT_TRUE(device.FindEndpoint(0x81)->TransferSync(&status, length));
        EXPECT_EQ(length, 1u);
        EXPECT_EQ(status, 0x55);
        // Exactly one request of the expected kind shows which transfer path carried the read.
        EXPECT_EQ(requestsOf(*pod, c.code).size(), 1u);
        sim->unplug(pod);
    }
}

TEST_F(UsbLayer, ControlTimeoutTravelsInWholeSeconds)
{
    auto pod = plug();
    UsbDevice device;
    ControlEndpoint &ep0 = *device.controlEndpoint();
    ep0.request = 0xA0;
    ep0.value = 0x100;
    // Milliseconds become seconds. Zero stays 0, and 500 and 999 round up to 1. 1500 gives 1, not
    // 2, and 10000 gives 10, so only values under a second round up.
    for (const auto &[ms, seconds] : {std::pair{0u, 0u}, {500u, 1u}, {999u, 1u}, {1500u, 1u}, {10000u, 10u}}) {
        pod->clearRequestLog();
        ep0.timeoutMs = ms;
        uint8_t byte = 0;
        uint32_t length = 1;
        EXPECT_TRUE(ep0.Read(&byte, length));
        const auto sent = requestsOf(*pod, kControlTransfer);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].timeoutSeconds, seconds) << ms << " ms";
        // A Read goes out with requestType 0xC0, the device-to-host direction bit set.
        EXPECT_EQ(sent[0].requestType, 0xC0);
    }
}

// The moved count is what the driver reports less the header it carried;
// a non-zero USB status fails the transfer but keeps the count.
TEST_F(UsbLayer, LengthAndSuccessRules)
{
    const struct {
        std::optional<uint32_t> version;
        Fault::Kind kind;
        uint32_t limit;
        uint32_t length;
        bool ok;
    } cases[] = {
        {0x01000000, Fault::Kind::Short, 3, 3, true},        // buffered: 38 + 3 reported
        {0x01050500, Fault::Kind::Short, 3, 3, true},        // direct: 3 reported
        {0x01000000, Fault::Kind::UsbStatus, 0, 8, false},   // bytes moved, USB status set
        {0x01050500, Fault::Kind::UsbStatus, 0, 8, false},
        {0x01050500, Fault::Kind::Fail, 0, 0, false},
    };
    for (const auto &c : cases) {
        DeviceSpec spec;
        spec.driverVersion = c.version;
        auto pod = sim->plug(spec);
        UsbDevice device;
        device.SetAltSetting(1);
        runImage(device, quelb::firmware::ImageKind::StaticIo);
        std::array<uint8_t, 3> ask = {0, 0, 8};
        uint32_t n = 3;
        // The three bytes go to 0x01 before the fault is added, so the fault applies only to the
        // following 0x86 read.
        ASSERT_TRUE(device.FindEndpoint(0x01)->TransferSync(ask.data(), n));
        Fault fault;
        fault.kind = c.kind;
        fault.endpoint = 0x86;
        fault.bytes = c.limit;
        pod->addFault(fault);
        std::array<uint8_t, 8> readings{};
        uint32_t length = 8;
        UsbEndpoint *in = device.FindEndpoint(0x86);
        // The returned flag, the length written back and bytesTransferred must all agree per case.
        EXPECT_EQ(in->TransferSync(readings.data(), length), c.ok);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(in->bytesTransferred, c.length);
        if (c.kind == Fault::Kind::UsbStatus) {
            EXPECT_EQ(in->usbStatus, podsim::kUsbStatusStall);
        }
        sim->unplug(pod);
    }
}

// A driver reporting fewer bytes than the header, or more than the room.
class OddDriver final : public DeviceHandle, public Backend {
public:
    uint32_t reported = 0;
    // The synchronous control call always fails with zero bytes, so the test runs only through the
    // overlapped path.
    uint32_t ioControl(uint32_t, uint8_t *, uint32_t, uint8_t *, uint32_t, uint32_t &bytes) override
    {
        bytes = 0;
        return kErrorGenFailure;
    }
    uint32_t ioControlOverlapped(uint32_t, uint8_t *, uint32_t, uint8_t *, uint32_t,
                                 const std::shared_ptr<AsyncOp> &op) override
    {
        // Completes at once with the count the test set, letting the test feed the endpoint any
        // reported length.
        op->complete(kErrorSuccess, reported);
        return kErrorSuccess;
    }
    void cancel(const std::shared_ptr<AsyncOp> &) override {}
    std::vector<std::string> enumerate() override { return {}; }
    std::shared_ptr<DeviceHandle> open(const std::string &) override { return nullptr; }
};

TEST(UsbEndpointLengths, ReportedCountsNeverUnderflowOrExceedTheRoom)
{
    auto driver = std::make_shared<OddDriver>();
    const uint8_t descriptor[7] = {7, 5, 0x86, 2, 0x00, 0x02, 0};
    BulkEndpoint endpoint(driver, descriptor);
    // Zero selects buffered transfers, where the reported count includes the 38-byte header.
    endpoint.directTransfer = 0;
    // A count of 20 or 38 leaves 0 and does not wrap below zero, and 42 gives 4. A count of 138
    // would give 100 but is capped at the 10 bytes asked for, not the 16-byte buffer.
    for (const auto &[reported, expected] : {std::pair{20u, 0u}, {38u, 0u}, {38u + 4u, 4u}, {38u + 100u, 10u}}) {
        driver->reported = reported;
        std::array<uint8_t, 16> buffer{};
        uint32_t length = 10;
        endpoint.TransferSync(buffer.data(), length);
        EXPECT_EQ(length, expected) << reported;
    }
}

TEST_F(UsbLayer, SyncTimeoutAbortsThePipeAndFails)
{
    auto pod = plug();
    UsbDevice device;
    device.SetAltSetting(1);
    runImage(device, quelb::firmware::ImageKind::StaticIo);
    // Hold keeps the 0x81 read pending, so only the 30 ms timeout ends it.
    pod->addFault({.kind = Fault::Kind::Hold, .endpoint = 0x81});
    UsbEndpoint *status = device.FindEndpoint(0x81);
    status->timeoutMs = 30;
    uint8_t byte = 0;
    uint32_t length = 1;
    EXPECT_FALSE(status->TransferSync(&byte, length));
    EXPECT_EQ(length, 0u);
    const auto aborts = requestsOf(*pod, kAbortPipe);
    ASSERT_EQ(aborts.size(), 1u);
    // The abort request carries the endpoint address as its single data byte.
    EXPECT_EQ(aborts[0].data, std::vector<uint8_t>{0x81});
}

// Each slot waits on its own transfer: a later transfer that completed at
// once does not make a held one look done, and an unplug fails what is
// pending and what comes next.
TEST_F(UsbLayer, EachTransferKeepsItsOwnResult)
{
    DeviceSpec spec;
    // completeAtOnce lets a transfer finish inside BeginTransfer, while the held one stays
    // pending.
    spec.completeAtOnce = true;
    auto pod = sim->plug(spec);
    UsbDevice device;
    device.SetAltSetting(1);
    runImage(device, quelb::firmware::ImageKind::StaticIo);
    UsbEndpoint *status = device.FindEndpoint(0x81);
    pod->addFault({.kind = Fault::Kind::Hold, .endpoint = 0x81});
    Overlapped held, answered, late;
    uint8_t a = 0, b = 0, c = 0;
    TransferContext *heldContext = status->BeginTransfer(&a, 1, held);
    ASSERT_NE(heldContext, nullptr);
    EXPECT_EQ(held.beginError, kErrorIoPending);
    TransferContext *answeredContext = status->BeginTransfer(&b, 1, answered);
    ASSERT_NE(answeredContext, nullptr);
    // The answered transfer completed during Begin, so lastError is success rather than pending.
    EXPECT_EQ(status->lastError, kErrorSuccess);

    // The held slot must still report not done even though a later transfer on the same endpoint
    // has finished.
    EXPECT_FALSE(status->WaitTransfer(held, 20));
    EXPECT_TRUE(status->WaitTransfer(answered, 20));
    uint32_t length = 1;
    EXPECT_TRUE(status->FinishTransfer(&b, length, answered, answeredContext, nullptr));
    EXPECT_EQ(b, 0x55);

    sim->unplug(pod);
    EXPECT_TRUE(status->WaitTransfer(held, 1000)) << "an unplug completes the pending transfer";
    // An unplug completes the held transfer but as a failure, so Finish returns false.
    EXPECT_FALSE(status->FinishTransfer(&a, length, held, heldContext, nullptr));
    // After unplug, Begin still hands back a context, but the error is kept in beginError and the
    // wait never succeeds.
    ASSERT_NE(status->BeginTransfer(&c, 1, late), nullptr);
    EXPECT_EQ(late.beginError, kErrorDeviceNotConnected);
    EXPECT_FALSE(status->WaitTransfer(late, 5000));
}

// Streaming reuses each slot's record: a finished transfer's block carries
// the next one, so nothing is allocated per transfer (buffered ones carry
// their data in that block), and a finished context is not finished twice.
TEST_F(UsbLayer, ARecordCarriesTransferAfterTransferInOneBlock)
{
    DeviceSpec spec;
    spec.driverVersion = 0x01000000; // buffered transfers
    auto pod = sim->plug(spec);
    UsbDevice device;
    device.SetAltSetting(1);
    runImage(device, quelb::firmware::ImageKind::StaticIo);
    UsbEndpoint *status = device.FindEndpoint(0x81);
    Overlapped slot;
    const AsyncOp *firstOp = nullptr;
    const uint8_t *firstBlock = nullptr;
    // The image answers 0x55 first and 0x00 after, and each pass must read into the slot's reused
    // operation and block.
    for (uint8_t expected : {0x55, 0x00, 0x00}) {
        uint8_t byte = 0xEE;
        TransferContext *context = status->BeginTransfer(&byte, 1, slot);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(status->WaitTransfer(slot, 5000));
        uint32_t length = 1;
        EXPECT_TRUE(status->FinishTransfer(&byte, length, slot, context, nullptr));
        EXPECT_EQ(byte, expected);
        // A second Finish on the same context returns false instead of copying the result again.
        EXPECT_FALSE(status->FinishTransfer(&byte, length, slot, context, nullptr)) << "finished once only";
        if (!firstOp) {
            firstOp = slot.op.get();
            firstBlock = slot.op->block.data();
        }
        EXPECT_EQ(slot.op.get(), firstOp);
        EXPECT_EQ(slot.op->block.data(), firstBlock);
    }
}

// A pod that never completes an aborted request: the timed-out transfer is
// withdrawn after a wait no longer than the timeout, not left to the driver.
TEST_F(UsbLayer, ATransferThatOutlastsItsAbortIsWithdrawn)
{
    auto pod = plug();
    UsbDevice device;
    device.SetAltSetting(1);
    runImage(device, quelb::firmware::ImageKind::StaticIo);
    // times -1 keeps the hold in force, and outlastsAbort means the abort never completes the
    // request.
    pod->addFault({.kind = Fault::Kind::Hold, .endpoint = 0x81, .times = -1, .outlastsAbort = true});
    UsbEndpoint *status = device.FindEndpoint(0x81);
    status->timeoutMs = 30;
    uint8_t byte = 0;
    uint32_t length = 1;
    EXPECT_FALSE(status->TransferSync(&byte, length));
    EXPECT_EQ(length, 0u);
    pod->clearFaults();
    length = 1;
    // After the faults are cleared, the new read must get the image's 0x55, proving the timed-out
    // transfer was withdrawn and did not keep the answer.
    EXPECT_TRUE(status->TransferSync(&byte, length)) << "the withdrawn read took no answer meant for this one";
    EXPECT_EQ(byte, 0x55);
}

TEST_F(UsbLayer, ControlTransfersLongerThanTheLengthFieldAreRefused)
{
    auto pod = plug();
    UsbDevice device;
    pod->clearRequestLog();
    // 0x10000 bytes is one more than a 16-bit length field holds.
    std::vector<uint8_t> big(0x10000);
    uint32_t length = static_cast<uint32_t>(big.size());
    device.controlEndpoint()->request = 0xA0;
    EXPECT_FALSE(device.controlEndpoint()->Write(big.data(), length));
    // The refusal happens before any request reaches the pod.
    EXPECT_TRUE(requestsOf(*pod, kControlTransfer).empty());
}

} // namespace

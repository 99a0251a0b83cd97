/*
 * Drives the current pod directly: vendor control requests on endpoint 0, firmware loading,
 * signals exchange and the capture status byte. Each call fetches the device through currentPod(),
 * so with no open pod the endpoint lookups yield null and the call fails without touching the
 * hardware. Firmware loading holds the CPU in reset, writes the image in 512-byte chunks through
 * vendorRequest, then releases it; holding also clears the pod table's firmware flag. SetMode,
 * SetSignals and GetSignals share PodState's cached signals mode, which lets SetSignals skip a
 * mode block the pod already has.
 */
#include "pod_io.h"

#include "discovery.h"
#include "guard.h"
#include "library_state.h"
#include "quelbfirmware/builtin_images.h"
#include "quelbpod/quelbpod.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace quelb {
namespace {

using usb::ControlEndpoint;
using usb::UsbDevice;
using usb::UsbEndpoint;

constexpr uint8_t kRamLoadRequest = 0xA0;
constexpr uint8_t kEepromRequest = 0xA2;
constexpr uint16_t kCpuControl = 0xE600;
constexpr uint16_t kCpuControlOlder = 0x7F92;
constexpr uint32_t kChunk = 512;
constexpr uint32_t kSignalsTimeoutMs = 1000;
constexpr uint32_t kReadyTimeoutMs = 500;
constexpr uint8_t kReady = 0x55;
constexpr uint8_t kNoStatus = 0xFF;
constexpr uint32_t kMaxSignalsOut = 0x7FFF;
constexpr uint32_t kSignalsReplyRoom = 65536;

PodState &pods() { return state().pods; }

ControlEndpoint *controlEndpoint(const std::shared_ptr<UsbDevice> &pod)
{
    return pod && pod->IsOpen() ? pod->controlEndpoint() : nullptr;
}

// One vendor request on endpoint 0; LastControlResult keeps its outcome.
bool vendorRequest(uint8_t request, uint32_t value, uint32_t index, uint32_t length, uint8_t *data, bool in)
{
    const auto pod = currentPod();
    ControlEndpoint *ep0 = controlEndpoint(pod);
    bool ok = false;
    // The setup packet carries 16-bit value and index: a wider one would
    // reach another address than the caller named.
    if (ep0 && value <= 0xFFFF && index <= 0xFFFF && (data || length == 0)) {
        ep0->recipient = 0;
        ep0->requestType = 2;
        ep0->request = request;
        // The casts lose nothing because wider values were refused above. `in` picks whether the
        // caller's buffer is read into or written from.
        ep0->value = static_cast<uint16_t>(value);
        ep0->index = static_cast<uint16_t>(index);
        uint32_t n = length;
        ok = in ? ep0->Read(data, n) : ep0->Write(data, n);
    }
    // Recorded even when nothing was sent, so a missing pod, a too-wide value or a null buffer
    // with a nonzero length all leave 0.
    pods().lastControlResult = ok ? 1 : 0;
    return ok;
}

// Always copies and sends kChunk bytes, so `bytes` must stay readable for 512 bytes even where the
// image ends inside the chunk.
bool writeChunk(uint32_t address, const uint8_t *bytes)
{
    std::array<uint8_t, kChunk> chunk;
    std::memcpy(chunk.data(), bytes, kChunk);
    return vendorRequest(kRamLoadRequest, address, 0, kChunk, chunk.data(), false);
}

// Sends every chunk even after a failure, so the traffic is the same; the
// result tells whether all of them arrived.
bool writeChunks(const uint8_t *image, uint32_t bytes)
{
    bool all = true;
    for (uint32_t offset = 0; offset < bytes; offset += kChunk)
        all = writeChunk(offset, image + offset) && all;
    return all;
}

UsbEndpoint *endpoint(const std::shared_ptr<UsbDevice> &pod, uint8_t address)
{
    return pod && pod->IsOpen() ? pod->FindEndpoint(address) : nullptr;
}

bool transfer(UsbEndpoint *ep, uint8_t *data, uint32_t length)
{
    // n is local, so callers learn only success, not how many bytes moved.
    uint32_t n = length;
    return ep && ep->TransferSync(data, n);
}

bool downloadFirmwareFile(const char *path, uint16_t cpuControl)
{
    return path && resetCpu(1, cpuControl) && downloadFile(imagePath(path)) && resetCpu(0, cpuControl);
}

int32_t bulkExport(uint8_t number, uint32_t length, uint8_t *data, bool in)
{
    return guarded<int32_t>(0, [&] {
        // Only numbers 1, 2, 4, 6 and 8 are allowed. An IN transfer sets the top bit, so BulkIn(6)
        // uses endpoint 0x86.
        if (number != 1 && number != 2 && number != 4 && number != 6 && number != 8)
            return 0;
        if (!data && length)
            return 0;
        UsbEndpoint *ep = endpoint(currentPod(), static_cast<uint8_t>(in ? 0x80 | number : number));
        if (!ep)
            return 0;
        ep->timeoutMs = kSignalsTimeoutMs;
        return transfer(ep, data, length) ? 1 : 0;
    });
}

} // namespace

bool resetCpu(uint8_t hold, uint16_t cpuControlAddress)
{
    // Any nonzero hold clears firmwareLoaded in the current pod's table entries before the
    // one-byte write; releasing leaves the table alone.
    if (hold)
        forgetTableImage(currentPod());
    return vendorRequest(kRamLoadRequest, cpuControlAddress, 0, 1, &hold, false);
}

bool downloadImage(std::span<const uint8_t, kFirmwareImageSize> image)
{
    // Each step runs only if the one before it succeeded.
    if (!resetCpu(1, kCpuControl))
        return false;
    if (!writeChunks(image.data(), kFirmwareImageSize))
        return false;
    return resetCpu(0, kCpuControl);
}

bool downloadBuiltinImage(int number)
{
    const uint8_t *image = firmware::builtinImage(number);
    // A number with no built-in image yields null, and nothing is sent.
    return image && downloadImage(std::span<const uint8_t, kFirmwareImageSize>(image, kFirmwareImageSize));
}

bool downloadFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // One byte more than an image, to tell an oversized file.
    std::vector<uint8_t> image(kFirmwareImageSize + 1, 0);
    // An oversized file fills all kFirmwareImageSize + 1 bytes and is refused, and an empty one
    // gives gcount 0. Bytes past the file's end stay zero, so the padded last chunk sends zeros.
    file.read(reinterpret_cast<char *>(image.data()), static_cast<std::streamsize>(image.size()));
    const auto bytes = static_cast<uint32_t>(file.gcount());
    if (bytes == 0 || bytes > kFirmwareImageSize)
        return false;
    image[kFirmwareImageSize] = 0;
    return writeChunks(image.data(), bytes);
}

std::filesystem::path imagePath(const char *name)
{
    std::filesystem::path path(name);
    if (path.is_absolute())
        return path;
    std::error_code error;
    // A relative name is resolved in the running program's directory. If /proc/self/exe can't be
    // read, it stays relative to the current directory.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? path : program.parent_path() / path;
}

int staticImageFor(int32_t flags)
{
    // With bit 0 set, bits 2 to 4 pick the image. Flags 0x07 gives select 4 and image 23, while
    // 0x0D gives select 12 and image 20. Selects past 24 (or past 16 without bit 1) give 0, which
    // means no image.
    const int32_t select = flags & 0x1C;
    if (flags & 1) {
        if (flags & 2)
            return select <= 24 ? 22 + select / 4 : 0;
        return select <= 16 ? 17 + select / 4 : 0;
    }
    if (flags & 0x80)
        return 30;
    return (flags & 2) ? 31 : 29;
}

uint8_t readStatusByte()
{
    uint8_t status = kNoStatus;
    uint32_t n = 1;
    UsbEndpoint *ep = endpoint(currentPod(), 0x81);
    // Any failure or short reply gives 0xFF, which can't be told apart from a pod reporting 0xFF.
    if (!ep || !ep->TransferSync(&status, n) || n != 1)
        return kNoStatus;
    return status;
}

} // namespace quelb

using namespace quelb;

extern "C" {

int32_t DownloadImage(uint8_t *image)
{
    return guarded<int32_t>(0, [&] {
        // Only null is checked; the buffer must hold a full kFirmwareImageSize bytes.
        return image && downloadImage(std::span<const uint8_t, kFirmwareImageSize>(image, kFirmwareImageSize)) ? 1 : 0;
    });
}

int32_t DownloadFile(char *path)
{
    return guarded<int32_t>(0, [&] { return path && downloadFile(imagePath(path)) ? 1 : 0; });
}

int32_t DownloadFirmware(char *path)
{
    return guarded<int32_t>(0, [&] { return downloadFirmwareFile(path, kCpuControl) ? 1 : 0; });
}

int32_t DownloadFXFirmware(char *path)
{
    return guarded<int32_t>(0, [&] { return downloadFirmwareFile(path, kCpuControlOlder) ? 1 : 0; });
}

int32_t Reset8051(int8_t hold)
{
    return guarded<int32_t>(4, [&] { return resetCpu(static_cast<uint8_t>(hold), kCpuControl) ? 1 : 4; });
}

int32_t ResetFX8051(int8_t hold)
{
    return guarded<int32_t>(4, [&] { return resetCpu(static_cast<uint8_t>(hold), kCpuControlOlder) ? 1 : 4; });
}

int32_t VendorControlOut(uint32_t value, uint32_t index, uint32_t length, uint8_t *data)
{
    // These use the fixed kEepromRequest code and return 1 or 4. ControlOut and ControlIn take the
    // code and return 1 or 0.
    return guarded<int32_t>(4, [&] { return vendorRequest(kEepromRequest, value, index, length, data, false) ? 1 : 4; });
}

int32_t VendorControlIn(uint32_t value, uint32_t index, uint32_t length, uint8_t *buffer)
{
    return guarded<int32_t>(4, [&] { return vendorRequest(kEepromRequest, value, index, length, buffer, true) ? 1 : 4; });
}

// Index comes before value here but is passed in vendorRequest's own value, index order.
int32_t ControlOut(uint8_t request, uint32_t index, uint32_t value, uint32_t length, uint8_t *data)
{
    return guarded<int32_t>(0, [&] { return vendorRequest(request, value, index, length, data, false) ? 1 : 0; });
}

int32_t ControlIn(uint8_t request, uint32_t index, uint32_t value, uint32_t length, uint8_t *buffer)
{
    return guarded<int32_t>(0, [&] { return vendorRequest(request, value, index, length, buffer, true) ? 1 : 0; });
}

int32_t WriteEEPROM(uint32_t address, uint32_t length, uint8_t *data)
{
    return guarded<int32_t>(0, [&] {
        // Neither the image load nor the request affects the return value.
        downloadBuiltinImage(kEepromServiceImage);
        VendorControlOut(address, 0, length, data);
        return 0;
    });
}

int32_t ReadEEPROM(uint32_t address, uint32_t length, uint8_t *buffer)
{
    return guarded<int32_t>(0, [&] {
        downloadBuiltinImage(kEepromServiceImage);
        // A failed read leaves zeros, never stale bytes the caller would
        // take for calibration values.
        if (VendorControlIn(address, 0, length, buffer) != 1 && buffer)
            std::memset(buffer, 0, length);
        return 0;
    });
}

int32_t SetMode(int32_t flags)
{
    return guarded<int32_t>(0, [&] {
        if (const int image = staticImageFor(flags))
            downloadBuiltinImage(image);
        // Up to two one-byte reads on 0x81, each waiting at most 500 ms, and only kReady succeeds.
        // Each attempt records mode 0 as known, so a following SetSignals with mode 0 sends no
        // mode block.
        for (int attempt = 0; attempt < 2; ++attempt) {
            uint8_t status = 0;
            uint32_t n = 1;
            UsbEndpoint *ep = endpoint(currentPod(), 0x81);
            bool ok = false;
            if (ep) {
                ep->timeoutMs = kReadyTimeoutMs;
                ok = ep->TransferSync(&status, n) && n == 1;
            }
            pods().lastSignalsMode = 0;
            pods().signalsModeKnown = true;
            if (ok && status == kReady)
                return 1;
        }
        return 0;
    });
}

int32_t SetSignals(uint8_t mode, uint32_t length, uint8_t *data)
{
    return guarded<int32_t>(0, [&] {
        if (length > kMaxSignalsOut || (!data && length))
            return 0;
        const auto pod = currentPod();
        PodState &s = pods();
        // The three-byte mode block goes out on 0x01 only when the mode is unknown or has changed.
        // A failed send marks it unknown so the next call resends it.
        if (!s.signalsModeKnown || mode != s.lastSignalsMode) {
            uint8_t block[3] = {mode, 0, 0};
            if (!transfer(endpoint(pod, 0x01), block, sizeof block)) {
                s.signalsModeKnown = false;
                return 0;
            }
            s.lastSignalsMode = mode;
            s.signalsModeKnown = true;
        }
        UsbEndpoint *out = endpoint(pod, 0x02);
        if (!out)
            return 0;
        out->SetTransferSize(65536);
        return transfer(out, data, length) ? 1 : 0;
    });
}

int32_t GetSignals(uint8_t mode, uint32_t length, uint8_t *buffer)
{
    return guarded<int32_t>(0, [&] {
        if (length > kSignalsReplyRoom || (!buffer && length))
            return 0;
        const auto pod = currentPod();
        PodState &s = pods();
        // The mode is cached before sending, and marked unknown again if the command endpoint is
        // missing or the send fails.
        s.lastSignalsMode = mode;
        s.signalsModeKnown = true;
        UsbEndpoint *command = endpoint(pod, 0x01);
        if (!command) {
            s.signalsModeKnown = false;
            return 0;
        }
        command->timeoutMs = kSignalsTimeoutMs;
        // The length is sent high byte first. For example, 300 gives {mode, 1, 44}, and 65536
        // gives {mode, 0, 0}.
        uint8_t block[3] = {mode, static_cast<uint8_t>(length / 256 % 256), static_cast<uint8_t>(length % 256)};
        if (!transfer(command, block, sizeof block)) {
            s.signalsModeKnown = false;
            return 0;
        }
        UsbEndpoint *in = endpoint(pod, 0x86);
        if (!in)
            return 0;
        in->SetTransferSize(length);
        in->timeoutMs = kSignalsTimeoutMs;
        // Every reply lands in a zeroed 65536-byte buffer, and only the first `length` bytes are
        // copied out. std::min keeps the fill inside the buffer if got reports more than its size.
        std::vector<uint8_t> reply(kSignalsReplyRoom, 0);
        uint32_t got = kSignalsReplyRoom;
        if (!in->TransferSync(reply.data(), got))
            return 0;
        // Readings the pod did not send read as 0.
        std::fill(reply.begin() + std::min(got, kSignalsReplyRoom), reply.end(), 0);
        std::copy_n(reply.begin(), length, buffer);
        return 1;
    });
}

int32_t BulkOut(uint8_t endpointNumber, uint32_t length, uint8_t *data)
{
    return bulkExport(endpointNumber, length, data, false);
}

int32_t BulkIn(uint8_t endpointNumber, uint32_t length, uint8_t *buffer)
{
    return bulkExport(endpointNumber, length, buffer, true);
}

int32_t SingleCaptureStatus(void)
{
    // Polling for the ready byte marks the capture as running.
    state().capture.running.store(1, std::memory_order_release);
    // The running flag is stored with release ordering even when the read then fails. A failure or
    // exception returns 0xFF.
    return guarded<int32_t>(kNoStatus, [] { return static_cast<int32_t>(readStatusByte()); });
}

} // extern "C"

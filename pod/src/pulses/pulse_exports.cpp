// Exported pulse-train and SPI calls: one-shot exchanges with a pod of the
// pod table, each on its own image.
#include "access/discovery.h"
#include "access/guard.h"
#include "access/pod_io.h"
#include "pulses/image_file.h"
#include "pulses/pod_table_images.h"
#include "pulses/pulse_train.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

using namespace quelb;
using namespace quelb::pulses;

namespace {

// The index value that makes every call here give up before it touches a pod.
constexpr int32_t kNotOpened = 255;
constexpr int32_t kPulsesSent = 0;
constexpr int32_t kPulsesFailed = 1;
constexpr int32_t kFastPulseMode = 23; // SetMode flags of the pulse-train images
constexpr int32_t kMicrosecondPulseMode = 27;
constexpr uint8_t kDriveAllLines = 0xFF;
constexpr int32_t kMaxSpiBytes = 500;
// The SPI frame and its reply share one buffer: 7 header bytes plus at most 500 data bytes go out,
// and the reply read may fill all 4096.
constexpr size_t kSpiBufferSize = 4096;
constexpr size_t kSpiHeaderBytes = 7;
constexpr const char *kSpiImageFile = "spi.bix";

// Levels of signals 4 to 7 under the four-signal pulse trains.
std::array<std::atomic<int32_t>, 4> staticLevels{};

// Any nonzero level sets that signal's bit; levels {0, 5, 0, 1} set 0x20 and 0x80, giving 0xA0.
uint8_t staticBackground()
{
    uint8_t background = 0;
    for (size_t k = 0; k < staticLevels.size(); ++k)
        if (staticLevels[k].load(std::memory_order_relaxed) != 0)
            background |= static_cast<uint8_t>(0x10u << k);
    return background;
}

// Opens the table pod, makes sure the right pulse-train image is on it, builds the pattern and
// sends it; returns kPulsesSent (0) on success and kPulsesFailed (1) on any failure or exception.
int32_t sendPulseTrain(int32_t podId, std::span<const int32_t> pulses, int32_t width, bool microseconds,
                       uint8_t background)
{
    return guarded<int32_t>(kPulsesFailed, [&] {
        const int32_t index = initializeTablePod(static_cast<uint32_t>(podId));
        if (index == kNotOpened)
            return kPulsesFailed;
        const int32_t mode = microseconds ? kMicrosecondPulseMode : kFastPulseMode;
        // The fast and 1 µs trains are separate images, so alternating between them reloads the
        // pod each time.
        const TableImage image = microseconds ? TableImage::PulseTrain1us : TableImage::PulseTrain;
        // SetMode runs only when the table entry does not already record this image, and it counts
        // as loaded only when it returns 1.
        if (!ensureTableImage(index, image, [mode] { return SetMode(mode) == 1; }))
            return kPulsesFailed;
        // The 32768-byte pattern is put on the heap, not on the stack.
        auto pattern = std::make_unique<PulsePattern>();
        const auto length = buildPulseTrain(*pattern, pulses, width, background);
        if (!length)
            return kPulsesFailed;
        // All eight lines are driven from the first length bytes of the pattern; only a 1 from
        // SetSignals counts as sent.
        return SetSignals(kDriveAllLines, static_cast<uint32_t>(*length), pattern->data()) == 1 ? kPulsesSent
                                                                                                 : kPulsesFailed;
    });
}

// The SPI image comes only from the library's own folder, never from the
// current directory: the pod runs whatever it is given.
bool loadSpiImage()
{
    const auto file = readImageFile(libraryFolder(), kSpiImageFile);
    if (!file)
        return false;
    // The array is zero-filled at full image size, so a shorter file goes out padded with zeros.
    std::array<uint8_t, kFirmwareImageSize> image{};
    std::copy(file->begin(), file->end(), image.begin());
    return downloadImage(image);
}

} // namespace

extern "C" {

QUELBPOD_API int32_t GeneratePulses(int32_t podId, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                    int32_t p5, int32_t p6, int32_t p7, int32_t width)
{
    const int32_t pulses[] = {p0, p1, p2, p3, p4, p5, p6, p7};
    // Background 0: outside its pulses, every signal stays low.
    return sendPulseTrain(podId, pulses, width, false, 0);
}

QUELBPOD_API int32_t GeneratePulses1us(int32_t podId, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                       int32_t p5, int32_t p6, int32_t p7, int32_t width)
{
    const int32_t pulses[] = {p0, p1, p2, p3, p4, p5, p6, p7};
    return sendPulseTrain(podId, pulses, width, true, 0);
}

QUELBPOD_API int32_t Generate4Pulses(int32_t podId, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t width)
{
    const int32_t pulses[] = {p0, p1, p2, p3};
    // Signals 4 to 7 get no pulses here, so every byte of the pattern holds the levels last given
    // to SetStaticLevels.
    return sendPulseTrain(podId, pulses, width, false, staticBackground());
}

QUELBPOD_API int32_t Generate4Pulses1us(int32_t podId, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t width)
{
    const int32_t pulses[] = {p0, p1, p2, p3};
    return sendPulseTrain(podId, pulses, width, true, staticBackground());
}

QUELBPOD_API int32_t SetStaticLevels(int32_t level4, int32_t level5, int32_t level6, int32_t level7)
{
    const int32_t levels[] = {level4, level5, level6, level7};
    // Each level is stored on its own, and it affects only four-signal trains started later.
    for (size_t k = 0; k < staticLevels.size(); ++k)
        staticLevels[k].store(levels[k], std::memory_order_relaxed);
    return 0;
}

QUELBPOD_API int32_t TxRxSPI(int32_t podId, uint8_t *tx, uint8_t *rx, int32_t length, int32_t h1, int32_t h2,
                             int32_t h3, int32_t h4, int32_t h5, uint8_t h6, uint8_t *extra)
{
    return guarded<int32_t>(0, [&] {
        const int32_t index = initializeTablePod(static_cast<uint32_t>(podId));
        if (index == kNotOpened)
            return 0;
        if (!ensureTableImage(index, TableImage::Spi, loadSpiImage))
            return 0;
        // These checks come after the image load, so a call with bad arguments still leaves the
        // SPI image on the pod; a length of 0 needs no tx or rx but still needs extra.
        if (length < 0 || length > kMaxSpiBytes || !extra || (length > 0 && (!tx || !rx)))
            return 0;
        const auto count = static_cast<size_t>(length);
        std::array<uint8_t, kSpiBufferSize> buffer{};
        // Each value keeps only its low byte, so a length of 300 goes out as 44.
        const int32_t header[] = {h1, h2, h3, h4, h5, h6, length};
        for (size_t i = 0; i < kSpiHeaderBytes; ++i)
            buffer[i] = static_cast<uint8_t>(header[i]);
        std::memcpy(buffer.data() + kSpiHeaderBytes, tx, count);
        // Header and data go out in one transfer on endpoint 2; anything but 1 fails the call with
        // 0.
        if (BulkOut(2, static_cast<uint32_t>(kSpiHeaderBytes + count), buffer.data()) != 1)
            return 0;
        // Zeroed first: a short reply must not hand out the frame just sent.
        buffer.fill(0);
        // The reply is read on endpoint 6 into the whole buffer.
        if (BulkIn(6, static_cast<uint32_t>(buffer.size()), buffer.data()) != 1)
            return 0;
        // The first length reply bytes go to rx and the byte after them to extra; with length 0,
        // only extra is written, from byte 0.
        std::memcpy(rx, buffer.data(), count);
        *extra = buffer[count];
        return 1;
    });
}

} // extern "C"

// The exported USB bus decoder: the shared decoding core over the caller's
// buffer, writing "usb.txt" and the packet records.
#include "quelbpod/quelbpod.h"

#include "decodecore/usb.h"
#include "file_io.h"

#include <algorithm>
#include <string>

namespace {

// Gathers the text and writes it in large pieces; stops writing after a failure.
class FileSink final : public quelb::decode::TextSink {
public:
    // The sink keeps only a reference, so the file must outlive it; the destructor flushes what
    // remains.
    explicit FileSink(quelb::ScratchFile &file) : file_(file) {}
    ~FileSink() override { flush(); }
    void write(std::string_view text) override
    {
        pending_.append(text);
        if (pending_.size() >= kFlushBytes)
            flush();
    }
    void flush()
    {
        // After a failed write ok_ stays false, and later text is still cleared, so it is dropped
        // rather than piling up.
        if (ok_ && !pending_.empty())
            ok_ = file_.writeAll(reinterpret_cast<const uint8_t *>(pending_.data()), pending_.size());
        pending_.clear();
    }

private:
    static constexpr size_t kFlushBytes = 1 << 16;
    quelb::ScratchFile &file_;
    std::string pending_;
    bool ok_ = true;
};

} // namespace

extern "C" QUELBPOD_API int32_t USBDecode(const uint8_t *samples, int32_t count, int32_t endpointFilter,
                                          int32_t addressFilter, uint8_t *out, int32_t outSize, int32_t start,
                                          int32_t end, int32_t dpChannel, int32_t dmChannel, int32_t fullSpeed,
                                          int32_t rateCode, int32_t showSof)
{
    using namespace quelb::decode;
    const double rate = samplesPerSecond(rateCode);
    // Each channel becomes one bit of a byte mask, so only channels 0 to 7 are accepted.
    if (!samples || !out || count <= 0 || dpChannel < 0 || dpChannel > 7 || dmChannel < 0 || dmChannel > 7 ||
        rate == 0)
        return 0;
    // A reversed range is swapped and then clamped to the samples present; start 50 and end 10
    // become 10 to 50.
    if (start > end)
        std::swap(start, end);
    start = std::max(start, 0);
    end = std::min(end, count - 1);
    quelb::ScratchFile file("usb.txt");
    if (!file.isOpen())
        return 0;
    // Declared after file, so it is destroyed first and its final flush still reaches an open
    // file.
    FileSink sink(file);
    UsbLibraryWriter writer(sink, endpointFilter, addressFilter, showSof != 0,
                            {out, static_cast<size_t>(std::max(outSize, 0))}, rate);
    writer.header();
    UsbSettings settings;
    settings.dPlusMask = static_cast<uint8_t>(1u << dpChannel);
    settings.dMinusMask = static_cast<uint8_t>(1u << dmChannel);
    settings.fullSpeed = fullSpeed != 0;
    settings.samplesPerSecond = rate;
    settings.start = start;
    settings.end = end;
    decodeUsb({samples, count}, settings, kUsbLibraryPolicy, {}, writer);
    // The result is the number of packet-record bytes written into out.
    return static_cast<int32_t>(writer.recordBytes());
}

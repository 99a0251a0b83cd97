// MsoModule: the mixed-signal capture file (the logic analyzer's read plus
// the analog settings), its text export and the checks before an Open.
#include "msoform.h"
#include "msomodule.h"

#include "capture_format.h"
#include "numtext.h"

#include <quelbpod/quelbpod.h>

#include <QFile>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <utility>

namespace quelb::mso {

namespace {

using instrument::CaptureFileSlots;

using MixedCall = decltype(&SaveFileDataAndConfig16);

// Expands three index packs into the library call's arguments, in its order: the eight names, rate
// and count, one pointer per header byte (B), per shared word (W) and per analog word from index 8
// (A), then the analog mode and the path.
template <size_t... B, size_t... W, size_t... A>
int32_t writeSlots(MixedCall call, const CaptureFileSlots &s, const MsoFileHeader &analog, const std::string &path,
              std::index_sequence<B...>, std::index_sequence<W...>, std::index_sequence<A...>)
{
    // Each name goes into a zero-filled 21-character buffer, at most 20 characters, so it always
    // ends in a zero; a 25-character name keeps only its first 20.
    std::array<std::array<char, 21>, 8> names{};
    for (size_t k = 0; k < 8; ++k)
        std::memcpy(names[k].data(), s.names[k].data(), std::min<size_t>(s.names[k].size(), 20));
    return call(names[0].data(), names[1].data(), names[2].data(), names[3].data(), names[4].data(),
                names[5].data(), names[6].data(), names[7].data(), &s.rateCode, &s.sampleCount, &s.bytes[B]...,
                &s.words[W]..., &analog.words[8 + A]..., &analog.analogMode, path.c_str());
}

// Mirrors writeSlots for reading: the library fills the 256-character name buffers and every slot
// through the same pointer order, and returns its sample count or a negative result.
template <size_t... B, size_t... W, size_t... A>
int32_t readSlots(CaptureFileSlots &s, MsoFileHeader &analog, std::array<std::array<char, 256>, 8> &names,
             const std::string &path, std::index_sequence<B...>, std::index_sequence<W...>, std::index_sequence<A...>)
{
    return OpenFileDataAndConfig16(names[0].data(), names[1].data(), names[2].data(), names[3].data(),
                                   names[4].data(), names[5].data(), names[6].data(), names[7].data(), &s.rateCode,
                                   &s.sampleCount, &s.bytes[B]..., &s.words[W]..., &analog.words[8 + A]...,
                                   &analog.analogMode, path.c_str());
}

// Fixes the pack sizes for both the binary save and the text export: 35 header bytes, 8 shared
// words and the analog words 8 through 12.
int32_t writeMixed(MixedCall call, const CaptureFileSlots &s, const MsoFileHeader &analog, const std::string &path)
{
    return writeSlots(call, s, analog, path, std::make_index_sequence<35>(), std::make_index_sequence<8>(),
                 std::make_index_sequence<5>());
}

// The library's decoding of a header under this program's slot names.
MsoFileHeader ProgramSlots(const CaptureHeader &read)
{
    MsoFileHeader header;
    header.rateCode = read.rateCode;
    header.sampleCount = read.sampleCount;
    header.words = read.words;
    // The analog mode travels in the header's last byte.
    header.analogMode = read.lastByte;
    return header;
}

} // namespace

toolkit::FileDialogRequest MsoModule::CaptureFileDialog(const QString &title) const
{
    // Offers all files or capture files, with capture files preselected and the last capture name
    // as the starting file.
    return {title, QStringLiteral("All Files (*.*);;Capture Files (*.qdc)"), QStringLiteral("Capture Files (*.qdc)"),
            CaptureFileName};
}

void MsoModule::FillProgramSlots(CaptureFileSlots &fields)
{
    // The shared slots first, then this program's meanings: the timebase index in the
    // SamplesPerPixel word and the channel, 1 for Ch1Code and 2 otherwise, in the PixelsPerSample
    // word.
    WJModule::FillProgramSlots(fields);
    fields.sampleCount = static_cast<uint32_t>(NumberOfSamples);
    fields.words[CaptureFileSlots::SamplesPerPixel] = static_cast<uint32_t>(TimebaseIndex);
    fields.words[CaptureFileSlots::PixelsPerSample] = ChannelCode == calibration::Ch1Code ? 1 : 2;
}

MsoFileHeader MsoModule::AnalogFileSlots() const
{
    MsoFileHeader analog;
    analog.words[MsoFileHeader::VoltsDiv] = static_cast<uint32_t>(VoltsDivIndex);
    analog.words[MsoFileHeader::Offset] = static_cast<uint32_t>(msoForm().Ch1Offset->value());
    analog.words[MsoFileHeader::CursorY1] = YCursorToFile(CursorY1);
    analog.words[MsoFileHeader::CursorY2] = YCursorToFile(CursorY2);
    // The trigger level and the Y cursors go through the file conversions so that
    // RestoreCaptureFile's inverse conversions give back the same settings.
    analog.words[MsoFileHeader::TriggerLevel] = TriggerLevelToFile(msoForm().VScroll1->value());
    // Trigger condition 32 belongs to the analog channel's edge button, Trig32.
    analog.analogMode = TriggerConditions[32];
    return analog;
}

int32_t MsoModule::WriteCaptureFile(const CaptureFileSlots &fields, const std::string &path)
{
    return writeMixed(&SaveFileDataAndConfig16, fields, AnalogFileSlots(), path);
}

void MsoModule::ExportCaptureText()
{
    SaveCaptureAs({QStringLiteral("Export To Text File"), QStringLiteral("All Files (*.*);;Text Files(*.txt)"),
                   QStringLiteral("Text Files(*.txt)"), CaptureFileName},
                  [this](const CaptureFileSlots &fields, const std::string &path) {
                      // A cursor before or beyond the buffer lists from its first or to its last sample.
                      CaptureFileSlots range = fields;
                      // With 1000 samples a cursor at -5 lists from 0 and one at 1200 to 999; with
                      // no samples the upper bound stays 0, so clamp still gets a low bound no
                      // higher than its high one.
                      for (const auto cursor : {CaptureFileSlots::CursorX, CaptureFileSlots::CursorO})
                          range.words[cursor] = static_cast<uint32_t>(
                              std::clamp(fields.word(cursor), 0, std::max(NumberOfSamples - 1, 0)));
                      return writeMixed(&SaveFileDataAndConfig16Text, range, AnalogFileSlots(), path);
                  });
}

// Must run before ReadCaptureFile: it keeps the checked header in fileHeader_, whose sample count
// the later read is compared with.
bool MsoModule::CaptureFileCount(const QString &path, uint32_t &count)
{
    CaptureHeader read;
    if (!ReadCompleteFileHead(path, CaptureKind::Mixed, read))
        return false;
    const MsoFileHeader header = ProgramSlots(read);
    // A rate code with no known rate, or a header this program's largest buffer cannot take,
    // rejects the file before any buffer is sized.
    if (numtext::rateMsps(header.rateCode) == 0 ||
        !MsoFileHeaderUsable(header, static_cast<uint32_t>(std::max(MaxSamples, 0))))
        return false;
    fileHeader_ = header;
    count = header.sampleCount;
    return true;
}

int MsoModule::SizeEntryOfFile(uint32_t count) const
{
    // The first size entry holding at least count samples; -1 when even the largest is too small.
    for (int entry = 0; entry < msoForm().SizeList->count(); ++entry)
        if (static_cast<uint32_t>(instrument::sizeEntrySamples(entry)) >= count)
            return entry;
    return -1;
}

bool MsoModule::ReadCaptureFile(const QString &path, uint32_t &podId)
{
    CaptureFileSlots read;
    MsoFileHeader analog;
    std::array<std::array<char, 256>, 8> names{};
    const int32_t result = readSlots(read, analog, names, QFile::encodeName(path).toStdString(),
                                std::make_index_sequence<35>(), std::make_index_sequence<8>(),
                                std::make_index_sequence<5>());
    // The file must still be the one checked before the buffers were made,
    // and be read whole.
    std::copy_n(read.words.begin(), 8, analog.words.begin());
    // The analog header takes the first eight words from the shared slots just copied, so
    // MsoFileHeaderUsable sees the whole header.
    analog.rateCode = read.rateCode;
    analog.sampleCount = read.sampleCount;
    // Fails on a negative result, on a short read, on a file whose count changed since
    // CaptureFileCount, or on a header that does not fit the buffers now made; nothing of the
    // module is changed then.
    if (result < 0 || static_cast<uint32_t>(result) != read.sampleCount ||
        read.sampleCount != fileHeader_.sampleCount || numtext::rateMsps(analog.rateCode) == 0 ||
        !MsoFileHeaderUsable(analog, static_cast<uint32_t>(NumberOfSamples)))
        return false;
    // Names are kept up to their first zero, at most 20 characters.
    for (size_t k = 0; k < 8; ++k)
        read.names[k].assign(names[k].data(), strnlen(names[k].data(), 20));
    NumberOfSamples = static_cast<int32_t>(read.sampleCount);
    fileSlots_ = read;
    fileHeader_ = analog;
    // The pod the file was captured with is handed back to the caller.
    podId = read.words[CaptureFileSlots::PodId];
    return true;
}

void MsoModule::RestoreCaptureFile()
{
    const MsoFileHeader &file = fileHeader_;
    MsoForm &f = msoForm();
    // The samples were read for the stored channel: show it without clearing them.
    ShowChannel(file.word(MsoFileHeader::Channel) == 1 ? 1 : 2);
    RestoreSharedSlots();
    TimebaseIndex = file.word(MsoFileHeader::Timebase);
    VoltsDivIndex = file.word(MsoFileHeader::VoltsDiv);
    f.Ch1Offset->setValue(OffsetFromFile(file.words[MsoFileHeader::Offset]));
    CursorY1 = YCursorFromFile(file.words[MsoFileHeader::CursorY1]);
    CursorY2 = YCursorFromFile(file.words[MsoFileHeader::CursorY2]);
    f.VScroll1->setValue(TriggerLevelFromFile(file.words[MsoFileHeader::TriggerLevel]));
    // The knob and timebase are redrawn only after both indices hold the file's values.
    DrawVoltsKnob(VoltsDivIndex);
    SetTimebase(TimebaseIndex);

    const uint32_t position = file.words[MsoFileHeader::TriggerPosition];
    // A trigger position outside 10 to 90 falls back to 10; 95 gives 10, 50 stays 50.
    f.Acquisition.TriggerPositionScroll->setValue(position < 10 || position > 90 ? 10 : static_cast<int>(position));
    TriggerConditions[32] = AnalogModeFromFile(file.analogMode);
    PaintTriggerButton(32);

    // The samples, centre and DataValid are set before RefreshDisplay, so the redraw shows the
    // file's data at its stored centre.
    ValidSamples = NumberOfSamples;
    CenterSample = file.word(MsoFileHeader::CenterSample);
    CenterDisplayOn(CenterSample);
    DataValid = true;
    RefreshDisplay();
}

} // namespace quelb::mso

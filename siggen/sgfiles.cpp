// The generator's capture files: which variable goes into which slot of the
// library's logic capture file, and how an opened file restores the window.
#include "capturesettings.h"
#include "controls.h"
#include "generatorrules.h"
#include "numtext.h"
#include "sgform.h"
#include "sgmodule.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace quelb::siggen {

namespace {
const QString Title = QStringLiteral("Quelb QV Signal Generator");
const QString Filter = QStringLiteral("All Files (*);;Text Files(*.txt);;Capture Files (*.qdb)");
const QString CaptureFiles = QStringLiteral("Capture Files (*.qdb)");
constexpr int NameField = 20;
constexpr int NameRoom = 256;
constexpr int SettingBytes = 35;
constexpr int SettingWords = 8;

// Names are kept in the system code page of the files' origin.
QByteArray nameBytes(const QString &name)
{
    QStringEncoder encoder("windows-1252");
    QByteArray bytes = encoder.isValid() ? QByteArray(encoder(name)) : name.toLatin1();
    bytes.truncate(NameField);
    return bytes;
}

QString nameText(const char *field)
{
    // A field without a NUL is its 20 bytes.
    const QByteArray bytes(field, static_cast<int>(qstrnlen(field, NameField)));
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
}

// The file's slots after the sample count, in file order.
struct Slots {
    std::array<uint8_t, SettingBytes> bytes{}; // 165: flags, 166: loop, 167-198: search pattern, 199: 0
    std::array<uint32_t, SettingWords> words{}; // 200: 0, trigger, centre, zoom (2), cursors X, O, pod id
};
enum Word { Unused, Trigger, Centre, SamplesPerColumn, ColumnsPerSample, XCursor, OCursor, PodId };

// A zoom the display can show: whole samples per column, or 1 to 128 columns per sample.
bool showableZoom(int32_t samplesPerPixel, int32_t pixelsPerSample)
{
    return (samplesPerPixel >= 1 && pixelsPerSample == 0) ||
           (samplesPerPixel == 0 && pixelsPerSample >= 1 && pixelsPerSample <= 128);
}
} // namespace

void SGModule::couldNotRead()
{
    services().messageBox(window_, QStringLiteral("Could Not Read ") + fileName_, toolkit::MessageButtons::Ok, Title);
}

void SGModule::SaveCaptureFile()
{
    const QString path = services().saveFileName(window_, {{}, Filter, CaptureFiles, fileName_});
    if (path.isEmpty())
        return;
    fileName_ = path;
    Slots s;
    s.bytes[0] = FlagsByte(GenerateTrigger, window_->CLKRise->isChecked());
    s.bytes[1] = window_->TLoop->checkState() == Qt::Checked ? 1 : 0;
    std::copy_n(TriggerConditions.begin(), 32, s.bytes.begin() + 2);
    s.words[Trigger] = static_cast<uint32_t>(TriggerSample);
    s.words[Centre] = static_cast<uint32_t>(CenterSample);
    s.words[SamplesPerColumn] = static_cast<uint32_t>(SamplesPerPixel);
    s.words[ColumnsPerSample] = static_cast<uint32_t>(PixelsPerSample);
    s.words[XCursor] = static_cast<uint32_t>(CursorX);
    s.words[OCursor] = static_cast<uint32_t>(CursorO);
    const double id = numtext::roundHalfEven(numtext::val(window_->PodList->currentText().toStdString()));
    s.words[PodId] = id >= 0 && id <= 0xFFFFFFFF ? static_cast<uint32_t>(id) : 0;

    std::array<QByteArray, 8> names;
    for (int i = 0; i < 8; ++i)
        names[i] = nameBytes(SignalNames[i]);
    const uint8_t rate = RateCode;
    const auto count = static_cast<uint32_t>(NumberOfSamples);
    const uint8_t *b = s.bytes.data();
    const uint32_t *w = s.words.data();
    const int32_t written = SaveFileDataAndConfig(
        names[0].constData(), names[1].constData(), names[2].constData(), names[3].constData(), names[4].constData(),
        names[5].constData(), names[6].constData(), names[7].constData(), &rate, &count, b, b + 1, b + 2, b + 3,
        b + 4, b + 5, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15, b + 16, b + 17,
        b + 18, b + 19, b + 20, b + 21, b + 22, b + 23, b + 24, b + 25, b + 26, b + 27, b + 28, b + 29, b + 30,
        b + 31, b + 32, b + 33, b + 34, w, w + 1, w + 2, w + 3, w + 4, w + 5, w + 6, w + 7,
        QFile::encodeName(path).constData());
    // A waveform the user believes saved must not be lost unnoticed.
    if (written == 0)
        services().messageBox(window_, QStringLiteral("Could Not Write ") + path, toolkit::MessageButtons::Ok, Title);
}

void SGModule::OpenCaptureFile()
{
    const QString path = services().openFileName(window_, {{}, Filter, CaptureFiles, fileName_});
    if (path.isEmpty()) {
        couldNotRead();
        return;
    }
    fileName_ = path;
    const QByteArray file = QFile::encodeName(path);
    uint32_t count = 0;
    GetFileBufferSize(&count, file.constData());
    // The buffer comes from the size list: the smallest entry that holds the file.
    const int entry = SizeEntryForCount(count, window_->SizeList->count());
    if (entry < 0) {
        couldNotRead();
        return;
    }
    StopGeneration();
    toolkit::selectAndRun(window_->SizeList, entry, [this] { SizeListClick(); });
    if (LogicBuffer == nullptr) {
        couldNotRead();
        return;
    }
    toolkit::yieldOnce();

    std::array<std::array<char, NameRoom>, 8> names{};
    uint8_t rate = 0;
    uint32_t fileCount = 0;
    Slots s;
    uint8_t *b = s.bytes.data();
    uint32_t *w = s.words.data();
    const int32_t read = OpenFileDataAndConfig(
        names[0].data(), names[1].data(), names[2].data(), names[3].data(), names[4].data(), names[5].data(),
        names[6].data(), names[7].data(), &rate, &fileCount, b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7,
        b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15, b + 16, b + 17, b + 18, b + 19, b + 20, b + 21,
        b + 22, b + 23, b + 24, b + 25, b + 26, b + 27, b + 28, b + 29, b + 30, b + 31, b + 32, b + 33, b + 34, w,
        w + 1, w + 2, w + 3, w + 4, w + 5, w + 6, w + 7, file.constData());
    if (read == 0 || KnownRateCode(rate) == 0) {
        couldNotRead();
        return;
    }
    RateCode = rate;
    std::copy_n(s.bytes.begin() + 2, 32, TriggerConditions.begin());
    TriggerSample = static_cast<int32_t>(s.words[Trigger]);
    CenterSample = static_cast<int32_t>(s.words[Centre]);
    SamplesPerPixel = static_cast<int32_t>(s.words[SamplesPerColumn]);
    PixelsPerSample = static_cast<int32_t>(s.words[ColumnsPerSample]);
    CursorX = static_cast<int32_t>(s.words[XCursor]);
    CursorO = static_cast<int32_t>(s.words[OCursor]);
    window_->TLoop->setCheckState(s.bytes[1] != 0 ? Qt::Checked : Qt::Unchecked);

    QComboBox *pods = window_->PodList;
    for (int i = 0; i < pods->count(); ++i) {
        if (numtext::val(pods->itemText(i).toStdString()) == s.words[PodId])
            toolkit::selectAndRun(pods, i, [this] { PodListClick(); });
    }
    if (InitDone) {
        ReopenSelectedPod();
        if (LastResult == 0)
            return;
    }

    for (int i = 0; i < 8; ++i)
        SignalNames[i] = nameText(names[i].data());
    window_->RateList->clear();
    for (const instrument::Rate &r : instrument::Rates)
        window_->RateList->addItem(QString::fromLatin1(r.text.data(), static_cast<int>(r.text.size())));
    for (int i = 0; i < window_->RateList->count(); ++i) {
        if (instrument::Rates[i].code == RateCode)
            toolkit::selectAndRun(window_->RateList, i, [this] { RateListClick(); });
    }
    if (!showableZoom(SamplesPerPixel, PixelsPerSample)) {
        SamplesPerPixel = 2;
        PixelsPerSample = 0;
    }
    ScaleP = SamplesPerPixel;
    SubScale = PixelsPerSample;
    for (int index = 0; index < TriggerButtonCount(); ++index)
        PaintTriggerButton(index);
    GenerateTrigger = s.bytes[0];
    window_->TrigSetting[0]->setIcon(window_->TriggerPicture(StartConditionPicture(GenerateTrigger)));
    if ((GenerateTrigger & ClkRiseBit) != 0)
        toolkit::checkAndRun(window_->CLKRise, [this] { CLKRiseClick(); });
    else
        toolkit::checkAndRun(window_->CLKFall, [this] { CLKFallClick(); });
    display::CenterDisplayOn(*this, CenterSample, Display().TraceWidth());
    DataValid = true;
    RefreshDisplay();
}

} // namespace quelb::siggen
